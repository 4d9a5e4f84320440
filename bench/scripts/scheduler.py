import sys


def size():
    # The work's size, from the first argument when given.
    return int(sys.argv[1]) if len(sys.argv) > 1 else 60000


class RandomSource:
    """A Park-Miller generator."""

    def __init__(self):
        self.state = 42

    def next(self, k):
        self.state = self.state * 16807 % 2147483647
        return self.state % k


class Task:
    """Does some of its work each time the scheduler picks it and reports how much it used."""

    def __init__(self, id, priority, work):
        self.id = id
        self.priority = priority
        self.remaining = work
        self.seq = 0
        self.trace = 0

    def record(self, clock):
        self.trace = (self.trace * 31 + clock) % 65521

    def step(self, clock):
        self.record(clock)
        self.remaining -= 1
        return 1


class CpuTask(Task):
    """Uses a slice of up to three units and sinks by what it used."""

    def step(self, clock):
        self.record(clock)
        used = min(3, self.remaining)
        self.remaining -= used
        self.priority += used
        return used


class IoTask(Task):
    """One unit at a time, keeping its priority, as if it waited between them."""

    def step(self, clock):
        self.record(clock + self.id)
        self.remaining -= 1
        return 1


class BatchTask(Task):
    """Finishes at once when little is left, otherwise halves what is left."""

    def step(self, clock):
        self.record(clock * 2)
        used = self.remaining
        if used > 4:
            used = used // 2
        self.remaining -= used
        self.priority += 1
        return used


class TaskQueue:
    """A binary heap of tasks, lowest priority number first, then first queued.

    Written out rather than taken from heapq, so that the three programs do the same work."""

    def __init__(self):
        self.heap = []

    def __len__(self):
        return len(self.heap)

    @staticmethod
    def before(a, b):
        if a.priority != b.priority:
            return a.priority < b.priority
        return a.seq < b.seq

    def push(self, task):
        heap = self.heap
        heap.append(task)
        i = len(heap) - 1
        while i > 0:
            up = (i - 1) // 2
            if not self.before(heap[i], heap[up]):
                break
            heap[i], heap[up] = heap[up], heap[i]
            i = up

    def pop(self):
        heap = self.heap
        top = heap[0]
        last = heap.pop()
        count = len(heap)
        if count > 0:
            heap[0] = last
            i = 0
            while True:
                least = i
                left = 2 * i + 1
                right = left + 1
                if left < count and self.before(heap[left], heap[least]):
                    least = left
                if right < count and self.before(heap[right], heap[least]):
                    least = right
                if least == i:
                    break
                heap[i], heap[least] = heap[least], heap[i]
                i = least
        return top


class Scheduler:
    def __init__(self):
        self.queue = TaskQueue()
        self.clock = 0
        self.seq = 0
        self.finished = 0
        self.work_done = 0
        self.checksum = 0

    def submit(self, task):
        self.seq += 1
        task.seq = self.seq
        self.queue.push(task)

    def tick(self):
        """Runs the first task in the queue for one slice; False when there was none."""
        if len(self.queue) == 0:
            return False
        task = self.queue.pop()
        self.clock += 1
        self.work_done += task.step(self.clock)
        if task.remaining > 0:
            self.submit(task)
        else:
            self.finished += 1
            self.checksum = (self.checksum + task.id * 7 + task.trace + self.clock) % 1000003
        return True


def main(n):
    rng = RandomSource()
    sched = Scheduler()
    kinds = (CpuTask, IoTask, BatchTask)
    for i in range(n):
        kind = kinds[rng.next(3)]
        priority = rng.next(8)
        sched.submit(kind(i, priority, 1 + rng.next(12)))
        for _ in range(4):
            sched.tick()
    longest = len(sched.queue)
    while sched.tick():
        pass
    print(sched.finished, sched.clock, sched.work_done)
    print(sched.checksum, longest)


main(size())
