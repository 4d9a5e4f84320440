-- The work's size, from the first argument when given.
local n = tonumber(arg[1]) or 100000
local a = {}
for i = 0, n - 1 do
    a[#a + 1] = i
end
local sum = 0
for _, x in ipairs(a) do
    sum = sum + x
end
print(sum)
