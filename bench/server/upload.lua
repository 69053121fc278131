-- wrk script: POSTs uploads with correct check values, read from the file named by TOLLIX_BENCH_BODIES.
-- Each thread sends its own slice of the bodies, so no two uploads of a run are the same result.
local threads = 0

function setup(thread)
  thread:set("id", threads)
  threads = threads + 1
end

local bodies = {}
local n = 0
local headers = { ["Content-Type"] = "application/x-www-form-urlencoded" }

function init(args)
  local path = os.getenv("TOLLIX_BENCH_BODIES")
  local slices = tonumber(os.getenv("TOLLIX_BENCH_THREADS") or "4")
  local line_number = 0
  for line in io.lines(path) do
    if line_number % slices == id then bodies[#bodies + 1] = line end
    line_number = line_number + 1
  end
end

request = function()
  n = n + 1
  return wrk.format("POST", "/tollix/savescores.php?", headers, bodies[(n % #bodies) + 1])
end
