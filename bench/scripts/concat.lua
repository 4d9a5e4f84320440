-- Lua strings are immutable: the idiomatic buffer is a table joined once.
local parts = {}
for i = 0, 199999 do
    parts[#parts + 1] = "ab"
end
local s = table.concat(parts)
print(s:sub(1, 1) .. s:sub(400000, 400000))
