-- The work's size, from the first argument when given.
local n = tonumber(arg[1]) or 200000
local a = {}
local seed = 42
for i = 1, n do
    seed = (seed * 1103515245 + 12345) % 2147483648
    a[#a + 1] = seed % 100000
end
local popped = 0
for i = 1, 1000 do
    popped = popped + table.remove(a)
end
local sum = 0
local size = #a
for i = 1, size do
    sum = sum + a[i]
end
table.sort(a)
print(popped)
print(sum % 1000003)
print(a[1])
print(a[size // 2 + 1])
print(a[size])
