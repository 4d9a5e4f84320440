local sum = 0
local i = 0
while i < 5000000 do
    sum = sum + i
    i = i + 1
end
print(sum)
