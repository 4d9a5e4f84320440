-- The work's size, from the first argument when given.
local n = tonumber(arg[1]) or 700000

-- Looks at each arrangement it is shown.
local Tally = {}
Tally.__index = Tally

function Tally.new()
    return setmetatable({seen = 0, rising = 0, checksum = 0}, Tally)
end

function Tally:see(items)
    self.seen = self.seen + 1
    local first = items[1]
    local last = items[#items]
    if first < last then
        self.rising = self.rising + 1
    end
    self.checksum = (self.checksum * 31 + first * 10 + last) % 1000003
end

-- Walks the arrangements of 0 .. k-1 in lexicographic order, showing each to a watcher.
local Permuter = {}
Permuter.__index = Permuter

function Permuter.new(k, watcher)
    local items = {}
    for i = 1, k do items[i] = i - 1 end
    return setmetatable({items = items, watcher = watcher, rounds = 0}, Permuter)
end

function Permuter:reverse(lo, hi)
    local items = self.items
    while lo < hi do
        items[lo], items[hi] = items[hi], items[lo]
        lo = lo + 1
        hi = hi - 1
    end
end

-- Steps to the next arrangement; false after the last one, which it turns back into the first.
function Permuter:next()
    local items = self.items
    local i = #items - 1
    while i >= 1 and items[i] >= items[i + 1] do
        i = i - 1
    end
    if i < 1 then
        self:reverse(1, #items)
        return false
    end
    local j = #items
    while items[j] <= items[i] do
        j = j - 1
    end
    items[i], items[j] = items[j], items[i]
    self:reverse(i + 1, #items)
    return true
end

function Permuter:run(steps)
    for _ = 1, steps do
        self.watcher:see(self.items)
        if not self:next() then
            self.rounds = self.rounds + 1
        end
    end
end

local tally = Tally.new()
local permuter = Permuter.new(8, tally)
permuter:run(n)
print(tally.seen .. " " .. tally.rising .. " " .. tally.checksum .. " " .. permuter.rounds)
print(table.concat(permuter.items, " "))
