# The folders of core/, lowest layer first: a file may include its own folder and the
# folders before it, and a layer's library links only the layers before it. Read by the
# build (QxCore.cmake) and by the include check (QxLayerEdges.cmake).
set(QX_CORE_LAYERS quenscript common lexer compiler runtime statement codegen instance type_ext)
