// Keeps the optimizer away from the trees built meanwhile (parameter lists, the
// names of an import line); restored even when a tree fails.
#pragma once

namespace qx {

class optimizer_pause {
public:
    optimizer_pause(bool& target, bool pause) noexcept : flag(target), saved(target) {
        if (pause) flag = true;
    }
    ~optimizer_pause() { flag = saved; }
    optimizer_pause(const optimizer_pause&) = delete;
    optimizer_pause& operator=(const optimizer_pause&) = delete;

private:
    bool& flag;
    bool saved;
};

}  // namespace qx
