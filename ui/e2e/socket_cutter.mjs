// A TCP relay in front of the local backend that can cut its WebSocket connections, as a
// dropped network would cut the program's realtime socket. Prints "PORT=<n>" when it listens.
// SIGUSR1 destroys every relayed connection that began as a WebSocket upgrade.
// Usage: node e2e/socket_cutter.mjs <backend port>
import net from "node:net";

const target = Number(process.argv[2]);
const upgraded = new Set();

const server = net.createServer((client) => {
  const upstream = net.connect(target, "127.0.0.1");
  const pair = [client, upstream];
  client.once("data", (first) => {
    if (/^upgrade:\s*websocket/im.test(first.toString("latin1"))) upgraded.add(pair);
  });
  client.pipe(upstream).pipe(client);
  const end = () => {
    upgraded.delete(pair);
    client.destroy();
    upstream.destroy();
  };
  client.on("error", end).on("close", end);
  upstream.on("error", end).on("close", end);
});

process.on("SIGUSR1", () => {
  const cut = [...upgraded];
  for (const pair of cut) pair.forEach((s) => s.destroy());
  console.log(`cut ${cut.length}`);
});
process.on("SIGTERM", () => process.exit(0));
server.listen(0, "127.0.0.1", () => console.log(`PORT=${server.address().port}`));
