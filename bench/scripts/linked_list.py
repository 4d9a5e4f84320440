import sys


def size():
    # The work's size, from the first argument when given.
    return int(sys.argv[1]) if len(sys.argv) > 1 else 300000


class Node:
    def __init__(self, value, next=None):
        self.value = value
        self.next = next


class LinkedList:
    """A singly linked list, with a tail for appending."""

    def __init__(self):
        self.head = None
        self.tail = None
        self.count = 0

    def push_back(self, v):
        node = Node(v)
        if self.tail is None:
            self.head = node
        else:
            self.tail.next = node
        self.tail = node
        self.count += 1

    def push_front(self, v):
        node = Node(v, self.head)
        self.head = node
        if self.tail is None:
            self.tail = node
        self.count += 1

    def sum(self):
        total = 0
        p = self.head
        while p is not None:
            total += p.value
            p = p.next
        return total

    def checksum(self):
        # Each value times its position, so that the order counts.
        total = 0
        position = 1
        p = self.head
        while p is not None:
            total = (total + p.value * position) % 1000000007
            position += 1
            p = p.next
        return total

    def reverse(self):
        previous = None
        p = self.head
        self.tail = self.head
        while p is not None:
            following = p.next
            p.next = previous
            previous = p
            p = following
        self.head = previous

    def remove_multiples(self, k):
        removed = 0
        previous = None
        p = self.head
        while p is not None:
            following = p.next
            if p.value % k == 0:
                if previous is None:
                    self.head = following
                else:
                    previous.next = following
                removed += 1
            else:
                previous = p
            p = following
        self.tail = previous
        self.count -= removed
        return removed

    def last_descent(self):
        # The largest value whose successor is smaller, -1 when the list is sorted.
        found = -1
        p = self.head
        while p is not None and p.next is not None:
            if p.next.value < p.value:
                found = p.value
            p = p.next
        return found


def main(n):
    lst = LinkedList()
    for i in range(n):
        if i % 2 == 0:
            lst.push_back(i * 7919 % 10007)
        else:
            lst.push_front(i * 7919 % 10007)
    print(lst.count, lst.sum(), lst.checksum())
    lst.reverse()
    print(lst.checksum(), lst.last_descent())
    removed = lst.remove_multiples(3)
    lst.reverse()
    print(removed, lst.count, lst.sum(), lst.checksum())
    lst.push_back(1)
    print(lst.tail.value, lst.head.value)


main(size())
