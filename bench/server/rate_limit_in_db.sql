-- pgbench script: what counting uploads per client address in the database would cost each upload attempt, one
-- statement: count this second's attempt for a random address of 1,000 and read the sum of its last 60 seconds.
\set a random(1, 1000)
WITH hit AS (
  INSERT INTO rate_counts (address, second, n) VALUES ('192.0.2.' || :a, extract(epoch from now())::bigint, 1)
  ON CONFLICT (address, second) DO UPDATE SET n = rate_counts.n + 1 RETURNING n)
SELECT coalesce((SELECT sum(n) FROM rate_counts
                 WHERE address = '192.0.2.' || :a AND second > extract(epoch from now())::bigint - 60), 0)
       + (SELECT n FROM hit);
