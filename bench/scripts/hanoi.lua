-- The work's size, from the first argument when given.
local n = tonumber(arg[1]) or 800

local Peg = {}
Peg.__index = Peg

function Peg.new(index)
    return setmetatable({index = index, discs = {}}, Peg)
end

function Peg:push(disc)
    local discs = self.discs
    if #discs > 0 and discs[#discs] < disc then
        error("a larger disc on a smaller one")
    end
    discs[#discs + 1] = disc
end

function Peg:pop()
    return table.remove(self.discs)
end

function Peg:height()
    return #self.discs
end

-- Moves a tower of discs from the first peg to the last, one disc at a time.
local Towers = {}
Towers.__index = Towers

function Towers.new(count)
    local self = setmetatable({pegs = {Peg.new(0), Peg.new(1), Peg.new(2)}, moves = 0, checksum = 0}, Towers)
    for disc = count, 1, -1 do
        self.pegs[1]:push(disc)
    end
    return self
end

function Towers:move_disc(source, target)
    local disc = source:pop()
    target:push(disc)
    self.moves = self.moves + 1
    self.checksum = (self.checksum * 7 + disc * (target.index + 1)) % 1000003
end

function Towers:solve(count, source, target, spare)
    if count == 0 then return end
    self:solve(count - 1, source, spare, target)
    self:move_disc(source, target)
    self:solve(count - 1, spare, target, source)
end

local moves = 0
local checksum = 0
local stacked = 0
for i = 0, n - 1 do
    local count = 3 + i % 10
    local towers = Towers.new(count)
    towers:solve(count, towers.pegs[1], towers.pegs[3], towers.pegs[2])
    moves = moves + towers.moves
    checksum = (checksum + towers.checksum) % 1000003
    stacked = stacked + towers.pegs[3]:height() - towers.pegs[1]:height() - towers.pegs[2]:height()
end
print(moves .. " " .. checksum .. " " .. stacked)
