-- The work's size, from the first argument when given.
local n = tonumber(arg[1]) or 300000

-- A singly linked list of {value, next} nodes, with a tail for appending.
local List = {}
List.__index = List

function List.new()
    return setmetatable({head = nil, tail = nil, count = 0}, List)
end

function List:push_back(v)
    local node = {value = v, next = nil}
    if self.tail == nil then
        self.head = node
    else
        self.tail.next = node
    end
    self.tail = node
    self.count = self.count + 1
end

function List:push_front(v)
    local node = {value = v, next = self.head}
    self.head = node
    if self.tail == nil then
        self.tail = node
    end
    self.count = self.count + 1
end

function List:sum()
    local total = 0
    local p = self.head
    while p ~= nil do
        total = total + p.value
        p = p.next
    end
    return total
end

-- Each value times its position, so that the order counts.
function List:checksum()
    local total = 0
    local position = 1
    local p = self.head
    while p ~= nil do
        total = (total + p.value * position) % 1000000007
        position = position + 1
        p = p.next
    end
    return total
end

function List:reverse()
    local previous = nil
    local p = self.head
    self.tail = self.head
    while p ~= nil do
        local following = p.next
        p.next = previous
        previous = p
        p = following
    end
    self.head = previous
end

function List:remove_multiples(k)
    local removed = 0
    local previous = nil
    local p = self.head
    while p ~= nil do
        local following = p.next
        if p.value % k == 0 then
            if previous == nil then
                self.head = following
            else
                previous.next = following
            end
            removed = removed + 1
        else
            previous = p
        end
        p = following
    end
    self.tail = previous
    self.count = self.count - removed
    return removed
end

-- The largest value whose successor is smaller, -1 when the list is sorted.
function List:last_descent()
    local found = -1
    local p = self.head
    while p ~= nil and p.next ~= nil do
        if p.next.value < p.value then
            found = p.value
        end
        p = p.next
    end
    return found
end

local list = List.new()
for i = 0, n - 1 do
    if i % 2 == 0 then
        list:push_back(i * 7919 % 10007)
    else
        list:push_front(i * 7919 % 10007)
    end
end
print(list.count .. " " .. list:sum() .. " " .. list:checksum())
list:reverse()
print(list:checksum() .. " " .. list:last_descent())
local removed = list:remove_multiples(3)
list:reverse()
print(removed .. " " .. list.count .. " " .. list:sum() .. " " .. list:checksum())
list:push_back(1)
print(list.tail.value .. " " .. list.head.value)
