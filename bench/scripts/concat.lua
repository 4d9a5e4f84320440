-- Lua strings are immutable: the idiomatic buffer is a table joined once.
-- The work's size, from the first argument when given.
local n = tonumber(arg[1]) or 200000
local parts = {}
for i = 1, n do
    parts[#parts + 1] = "ab"
end
local s = table.concat(parts)
print(s:sub(1, 1) .. s:sub(2 * n, 2 * n))
