-- wrk script: saves (upserts) one chat message per request; the token comes from run.sh.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["X-Access-Token"] = os.getenv("QUORVEL_BENCH_TOKEN")
local n = 0
request = function()
  n = n + 1
  local body = string.format(
    '{"id":"bench-%d","sessionId":"bench-session","role":"user","date":"2024/6/24 16:00:00","content":"message %d"}',
    n % 500, n)
  return wrk.format(nil, nil, nil, body)
end
