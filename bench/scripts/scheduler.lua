-- The work's size, from the first argument when given.
local n = tonumber(arg[1]) or 60000

-- A Park-Miller generator.
local Random = {}
Random.__index = Random
function Random.new() return setmetatable({state = 42}, Random) end
function Random:next(k)
    self.state = self.state * 16807 % 2147483647
    return self.state % k
end

-- A task does some of its work each time the scheduler picks it and reports how much it used.
local Task = {}
Task.__index = Task
function Task.new(class, id, priority, work)
    return setmetatable({id = id, priority = priority, remaining = work, seq = 0, trace = 0}, class)
end
function Task:record(clock)
    self.trace = (self.trace * 31 + clock) % 65521
end
function Task:step(clock)
    self:record(clock)
    self.remaining = self.remaining - 1
    return 1
end

-- Uses a slice of up to three units and sinks by what it used.
local CpuTask = setmetatable({}, {__index = Task})
CpuTask.__index = CpuTask
function CpuTask:step(clock)
    self:record(clock)
    local used = math.min(3, self.remaining)
    self.remaining = self.remaining - used
    self.priority = self.priority + used
    return used
end

-- One unit at a time, keeping its priority, as if it waited between them.
local IoTask = setmetatable({}, {__index = Task})
IoTask.__index = IoTask
function IoTask:step(clock)
    self:record(clock + self.id)
    self.remaining = self.remaining - 1
    return 1
end

-- Finishes at once when little is left, otherwise halves what is left.
local BatchTask = setmetatable({}, {__index = Task})
BatchTask.__index = BatchTask
function BatchTask:step(clock)
    self:record(clock * 2)
    local used = self.remaining
    if used > 4 then
        used = used // 2
    end
    self.remaining = self.remaining - used
    self.priority = self.priority + 1
    return used
end

-- A binary heap of tasks, lowest priority number first, then first queued.
local TaskQueue = {}
TaskQueue.__index = TaskQueue
function TaskQueue.new() return setmetatable({heap = {}, count = 0}, TaskQueue) end
local function before(a, b)
    if a.priority ~= b.priority then
        return a.priority < b.priority
    end
    return a.seq < b.seq
end
function TaskQueue:push(task)
    local heap = self.heap
    self.count = self.count + 1
    local i = self.count
    heap[i] = task
    while i > 1 do
        local up = i // 2
        if not before(heap[i], heap[up]) then break end
        heap[i], heap[up] = heap[up], heap[i]
        i = up
    end
end
function TaskQueue:pop()
    local heap = self.heap
    local top = heap[1]
    local count = self.count - 1
    heap[1] = heap[self.count]
    heap[self.count] = nil
    self.count = count
    local i = 1
    while true do
        local least = i
        local left = 2 * i
        local right = left + 1
        if left <= count and before(heap[left], heap[least]) then least = left end
        if right <= count and before(heap[right], heap[least]) then least = right end
        if least == i then break end
        heap[i], heap[least] = heap[least], heap[i]
        i = least
    end
    return top
end

local Scheduler = {}
Scheduler.__index = Scheduler
function Scheduler.new()
    return setmetatable({queue = TaskQueue.new(), clock = 0, seq = 0, finished = 0,
                         work_done = 0, checksum = 0}, Scheduler)
end
function Scheduler:submit(task)
    self.seq = self.seq + 1
    task.seq = self.seq
    self.queue:push(task)
end
-- Runs the first task in the queue for one slice; false when there was none.
function Scheduler:tick()
    if self.queue.count == 0 then return false end
    local task = self.queue:pop()
    self.clock = self.clock + 1
    self.work_done = self.work_done + task:step(self.clock)
    if task.remaining > 0 then
        self:submit(task)
    else
        self.finished = self.finished + 1
        self.checksum = (self.checksum + task.id * 7 + task.trace + self.clock) % 1000003
    end
    return true
end

local rng = Random.new()
local sched = Scheduler.new()
local kinds = {CpuTask, IoTask, BatchTask}
for i = 0, n - 1 do
    local kind = kinds[rng:next(3) + 1]
    local priority = rng:next(8)
    local work = 1 + rng:next(12)
    sched:submit(Task.new(kind, i, priority, work))
    for _ = 1, 4 do
        sched:tick()
    end
end
local longest = sched.queue.count
while sched:tick() do end
print(sched.finished .. " " .. sched.clock .. " " .. sched.work_done)
print(sched.checksum .. " " .. longest)
