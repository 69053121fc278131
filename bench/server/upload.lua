-- wrk script: POSTs uploads with correct check values, read from the file named by TOLLIX_BENCH_BODIES.
local bodies = {}
local path = os.getenv("TOLLIX_BENCH_BODIES")
for line in io.lines(path) do
  bodies[#bodies + 1] = line
end
local headers = { ["Content-Type"] = "application/x-www-form-urlencoded" }
local n = 0

request = function()
  n = n + 1
  return wrk.format("POST", "/tollix/savescores.php?", headers, bodies[(n % #bodies) + 1])
end
