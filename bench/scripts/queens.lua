-- The work's size, from the first argument when given.
local n = tonumber(arg[1]) or 180

-- An n by n board that counts every way to place n queens none of which attacks another.
local Board = {}
Board.__index = Board

function Board.new(size)
    local self = setmetatable({size = size, columns = {}, rising = {}, falling = {}, placed = {},
                               solutions = 0, first = 0}, Board)
    for i = 1, size do
        self.columns[i] = false
        self.placed[i] = 0
    end
    for i = 1, 2 * size - 1 do
        self.rising[i] = false
        self.falling[i] = false
    end
    return self
end

function Board:free(row, col)
    return not (self.columns[col] or self.rising[row + col - 1] or self.falling[row - col + self.size])
end

function Board:place(row, col)
    self.columns[col] = true
    self.rising[row + col - 1] = true
    self.falling[row - col + self.size] = true
    self.placed[row] = col
end

function Board:remove(row, col)
    self.columns[col] = false
    self.rising[row + col - 1] = false
    self.falling[row - col + self.size] = false
end

function Board:signature()
    local total = 0
    for row = 1, self.size do
        total = total * 10 + self.placed[row] - 1
    end
    return total
end

function Board:solve(row)
    if row > self.size then
        self.solutions = self.solutions + 1
        if self.solutions == 1 then
            self.first = self:signature()
        end
        return
    end
    for col = 1, self.size do
        if self:free(row, col) then
            self:place(row, col)
            self:solve(row + 1)
            self:remove(row, col)
        end
    end
end

local total = 0
local firsts = 0
for i = 0, n - 1 do
    local board = Board.new(4 + i % 6)
    board:solve(1)
    total = total + board.solutions
    firsts = (firsts + board.first) % 1000003
end
print(total .. " " .. firsts)
