-- The work's size, from the first argument when given.
local n = tonumber(arg[1]) or 1000000
local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({value = 0}, Counter) end
function Counter:bump(step)
    self.value = self.value + step
    return self.value
end
local total = 0
for i = 0, n - 1 do
    local c = Counter.new()
    total = total + c:bump(i % 7)
end
print(total)
