local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({value = 0}, Counter) end
function Counter:bump(step)
    self.value = self.value + step
    return self.value
end
local total = 0
for i = 0, 999999 do
    local c = Counter.new()
    total = total + c:bump(i % 7)
end
print(total)
