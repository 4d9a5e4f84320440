local a = {}
for i = 0, 99999 do
    a[#a + 1] = i
end
local sum = 0
for _, x in ipairs(a) do
    sum = sum + x
end
print(sum)
