-- The work's size, from the first argument when given.
local n = tonumber(arg[1]) or 5000000
local sum = 0
local i = 0
while i < n do
    sum = sum + i
    i = i + 1
end
print(sum)
