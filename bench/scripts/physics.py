import sys


def size():
    # The work's size, from the first argument when given.
    return int(sys.argv[1]) if len(sys.argv) > 1 else 5000


class RandomSource:
    """A Park-Miller generator."""

    def __init__(self):
        self.state = 7

    def next(self, k):
        self.state = self.state * 16807 % 2147483647
        return self.state % k


class Anchor:
    """A point that pulls the bodies tied to it like a spring."""

    def __init__(self, x, y, stiffness):
        self.x = x
        self.y = y
        self.stiffness = stiffness


class Body:
    def __init__(self, x, y, vx, vy, mass, tie):
        self.x = x
        self.y = y
        self.vx = vx
        self.vy = vy
        self.mass = mass
        self.tie = tie

    def apply_force(self, fx, fy, dt):
        self.vx += fx / self.mass * dt
        self.vy += fy / self.mass * dt

    def pull(self, dt):
        # The spring to the anchor and gravity.
        tie = self.tie
        k = tie.stiffness
        self.apply_force((tie.x - self.x) * k, (tie.y - self.y) * k - 9.81 * self.mass, dt)

    def damp(self, factor):
        self.vx *= factor
        self.vy *= factor

    def move(self, dt):
        self.x += self.vx * dt
        self.y += self.vy * dt

    def bounce(self, width, height):
        """Reflects off the walls of the box, losing a fifth of the speed; True when it hit one."""
        hit = False
        if self.x < 0:
            self.x = -self.x
            self.vx = -self.vx * 0.8
            hit = True
        if self.x > width:
            self.x = 2 * width - self.x
            self.vx = -self.vx * 0.8
            hit = True
        if self.y < 0:
            self.y = -self.y
            self.vy = -self.vy * 0.8
            hit = True
        if self.y > height:
            self.y = 2 * height - self.y
            self.vy = -self.vy * 0.8
            hit = True
        return hit

    def energy(self):
        return 0.5 * self.mass * (self.vx * self.vx + self.vy * self.vy)


class World:
    def __init__(self):
        self.bodies = []
        self.anchors = []
        self.width = 100.0
        self.height = 100.0
        self.bounces = 0

    def populate(self, count, rng):
        for _ in range(8):
            x = 10.0 + rng.next(800) / 10.0
            y = 20.0 + rng.next(700) / 10.0
            stiffness = 2.0 + rng.next(100) / 25.0
            self.anchors.append(Anchor(x, y, stiffness))
        for i in range(count):
            x = rng.next(1000) / 10.0
            y = rng.next(1000) / 10.0
            vx = rng.next(200) - 100.0
            vy = rng.next(200) - 100.0
            mass = 1.0 + rng.next(20) / 10.0
            self.bodies.append(Body(x, y, vx, vy, mass, self.anchors[i % 8]))

    def step(self, dt):
        for b in self.bodies:
            b.pull(dt)
            b.damp(0.9995)
            b.move(dt)
            if b.bounce(self.width, self.height):
                self.bounces += 1

    def energy(self):
        total = 0.0
        for b in self.bodies:
            total += b.energy()
        return total

    def spread(self):
        # Positions weighted by place, so that the order counts; all of them are positive.
        total = 0.0
        for i, b in enumerate(self.bodies):
            total += (i + 1) * (b.x + b.y)
        return total


def main(n):
    rng = RandomSource()
    world = World()
    world.populate(100, rng)
    print(int(world.energy()))
    for _ in range(n):
        world.step(0.01)
    # Printed to three decimals: the floats of the three languages differ in width.
    print(int(world.energy() * 1000), int(world.spread() * 1000))
    print(world.bounces)


main(size())
