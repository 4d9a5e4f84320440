-- The work's size, from the first argument when given.
local n = tonumber(arg[1]) or 5000

-- A Park-Miller generator.
local Random = {}
Random.__index = Random
function Random.new() return setmetatable({state = 7}, Random) end
function Random:next(k)
    self.state = self.state * 16807 % 2147483647
    return self.state % k
end

local Body = {}
Body.__index = Body

function Body.new(x, y, vx, vy, mass, tie)
    return setmetatable({x = x, y = y, vx = vx, vy = vy, mass = mass, tie = tie}, Body)
end

function Body:apply_force(fx, fy, dt)
    self.vx = self.vx + fx / self.mass * dt
    self.vy = self.vy + fy / self.mass * dt
end

-- The spring to the anchor (a plain {x, y, stiffness} table) and gravity.
function Body:pull(dt)
    local tie = self.tie
    local k = tie.stiffness
    self:apply_force((tie.x - self.x) * k, (tie.y - self.y) * k - 9.81 * self.mass, dt)
end

function Body:damp(factor)
    self.vx = self.vx * factor
    self.vy = self.vy * factor
end

function Body:move(dt)
    self.x = self.x + self.vx * dt
    self.y = self.y + self.vy * dt
end

-- Reflects off the walls of the box, losing a fifth of the speed; true when it hit one.
function Body:bounce(width, height)
    local hit = false
    if self.x < 0 then
        self.x = -self.x
        self.vx = -self.vx * 0.8
        hit = true
    end
    if self.x > width then
        self.x = 2 * width - self.x
        self.vx = -self.vx * 0.8
        hit = true
    end
    if self.y < 0 then
        self.y = -self.y
        self.vy = -self.vy * 0.8
        hit = true
    end
    if self.y > height then
        self.y = 2 * height - self.y
        self.vy = -self.vy * 0.8
        hit = true
    end
    return hit
end

function Body:energy()
    return 0.5 * self.mass * (self.vx * self.vx + self.vy * self.vy)
end

local World = {}
World.__index = World

function World.new()
    return setmetatable({bodies = {}, anchors = {}, width = 100.0, height = 100.0, bounces = 0}, World)
end

function World:populate(count, rng)
    for i = 1, 8 do
        local x = 10.0 + rng:next(800) / 10.0
        local y = 20.0 + rng:next(700) / 10.0
        local stiffness = 2.0 + rng:next(100) / 25.0
        self.anchors[i] = {x = x, y = y, stiffness = stiffness}
    end
    for i = 0, count - 1 do
        local x = rng:next(1000) / 10.0
        local y = rng:next(1000) / 10.0
        local vx = rng:next(200) - 100.0
        local vy = rng:next(200) - 100.0
        local mass = 1.0 + rng:next(20) / 10.0
        self.bodies[#self.bodies + 1] = Body.new(x, y, vx, vy, mass, self.anchors[i % 8 + 1])
    end
end

function World:step(dt)
    for _, b in ipairs(self.bodies) do
        b:pull(dt)
        b:damp(0.9995)
        b:move(dt)
        if b:bounce(self.width, self.height) then
            self.bounces = self.bounces + 1
        end
    end
end

function World:energy()
    local total = 0.0
    for _, b in ipairs(self.bodies) do
        total = total + b:energy()
    end
    return total
end

-- Positions weighted by place, so that the order counts; all of them are positive.
function World:spread()
    local total = 0.0
    for i, b in ipairs(self.bodies) do
        total = total + i * (b.x + b.y)
    end
    return total
end

local rng = Random.new()
local world = World.new()
world:populate(100, rng)
print(math.floor(world:energy()))
for _ = 1, n do
    world:step(0.01)
end
-- Printed to three decimals: the floats of the three languages differ in width.
print(math.floor(world:energy() * 1000) .. " " .. math.floor(world:spread() * 1000))
print(world.bounces)
