-- Lua strings are immutable: the idiomatic buffer is a table joined once.
-- The work's size, from the first argument when given.
local n = tonumber(arg[1]) or 100000
local parts = {}
local group, names, matches, total = 0, 0, 0, 0
for i = 0, n - 1 do
    local line = "user" .. tostring(i) .. ",group" .. tostring(group) .. ", value=" .. tostring(i * 3) .. " "
    local fields = {}
    for field in string.gmatch(line, "[^,]+") do
        fields[#fields + 1] = field
    end
    local setting = string.match(fields[3], "^%s*(.-)%s*$")
    total = total + tonumber(string.sub(setting, string.find(setting, "=", 1, true) + 1))
    names = names + #fields[1]
    if fields[2] == "group7" then
        matches = matches + 1
    end
    parts[#parts + 1] = line .. "\n"
    group = group + 1
    if group == 10 then
        group = 0
    end
end
local text = table.concat(parts)
local count = 0
local at = string.find(text, "group7,", 1, true)
while at do
    count = count + 1
    at = string.find(text, "group7,", at + 1, true)
end
-- Positions count from 0, as in the other two.
local last, from = nil, 1
while true do
    local found = string.find(text, "user99", from, true)
    if not found then break end
    last, from = found, found + 1
end
print(#text .. " " .. names .. " " .. matches .. " " .. total .. " " .. count .. " " .. (last - 1))
