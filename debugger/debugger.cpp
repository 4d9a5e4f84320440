// Stand-in for the debugger until it is written: it only names the script it was given.
#include <cstdio>

int main(int argc, char** argv)
{
    const char* file = argc > 1 ? argv[argc - 1] : "(no file)";
    std::printf("qx_dbg: the debugger is not built yet; script: %s\n", file);
    return 0;
}
