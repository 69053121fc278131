-- wrk script: spreads wrk's threads over the nodes in TOLLIX_BENCH_NODES ("host:port,host:port,...") as a proxy
-- would, and sends uploads from the file TOLLIX_BENCH_BODIES when it is set, else GETs of TOLLIX_BENCH_PATH. Each
-- thread sends its own slice of the bodies (TOLLIX_BENCH_THREADS of them), so no result is sent twice in a run.
local nodes = {}
for hostport in string.gmatch(os.getenv("TOLLIX_BENCH_NODES") or "", "[^,]+") do
  local host, port = string.match(hostport, "^(.+):(%d+)$")
  nodes[#nodes + 1] = wrk.lookup(host, port)[1]
end
local next_node = 0

function setup(thread)
  next_node = next_node + 1
  thread.addr = nodes[((next_node - 1) % #nodes) + 1]
  thread:set("id", next_node - 1)
end

local bodies = {}

function init(args)
  local path = os.getenv("TOLLIX_BENCH_BODIES")
  if not path or path == "" then return end
  local slices = tonumber(os.getenv("TOLLIX_BENCH_THREADS") or "1")
  local line_number = 0
  for line in io.lines(path) do
    if line_number % slices == id then bodies[#bodies + 1] = line end
    line_number = line_number + 1
  end
end
local headers = { ["Content-Type"] = "application/x-www-form-urlencoded" }
local target = os.getenv("TOLLIX_BENCH_PATH") or "/tollix/getscores.php?tb=0"
local n = 0

request = function()
  if #bodies == 0 then
    return wrk.format("GET", target)
  end
  n = n + 1
  return wrk.format("POST", "/tollix/savescores.php?", headers, bodies[(n % #bodies) + 1])
end
