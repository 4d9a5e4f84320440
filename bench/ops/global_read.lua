g = 3
local S = {}
S.__index = S
function S.new() return setmetatable({v = 0}, S) end
function S:m() return 0 end
local function f0() return 0 end
local function f1(p) return 0 end
local function main(n)
  local a = 3
  local b = 4
  local t = 0
  local arr = {1, 2, 3, 4}
  local k = 2
  local s = S.new()
  for i = 0, n - 1 do
    t = g
  end
  return t
end
print(main(tonumber(arg[1])))
