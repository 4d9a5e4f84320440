-- The work's size, from the first argument when given.
local n = tonumber(arg[1]) or 2000000
local composite = {}
for i = 0, n do composite[i] = false end
local count = 0
for i = 2, n do
    if not composite[i] then
        count = count + 1
        for j = i * i, n, i do
            composite[j] = true
        end
    end
end
print(count)
