-- The work's size, from the first argument when given.
local n = tonumber(arg[1]) or 1000000
local counts = {}
local distinct = 0
local x = 42
for i = 1, n do
    x = (x * 1103515245 + 12345) % 2147483648
    local w = "w" .. tostring(x % 4999)
    local c = counts[w]
    if c then
        counts[w] = c + 1
    else
        counts[w] = 1
        distinct = distinct + 1
    end
end
local best = 0
for _, c in pairs(counts) do
    if c > best then best = c end
end
print(distinct)
print(counts["w0"])
print(best)
