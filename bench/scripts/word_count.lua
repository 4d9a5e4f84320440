local counts = {}
local distinct = 0
local x = 42
for i = 0, 999999 do
    x = (x * 1103515245 + 12345) % 2147483648
    local w = "w" .. tostring(x % 4999)
    local n = counts[w]
    if n then
        counts[w] = n + 1
    else
        counts[w] = 1
        distinct = distinct + 1
    end
end
local best = 0
for _, n in pairs(counts) do
    if n > best then best = n end
end
print(distinct)
print(counts["w0"])
print(best)
