// Hostile slow clients for the local control server: each connection sends one byte of a
// request header every `every` ms and opens a new connection `again` ms after the server
// closes it. Prints how many connections the server closed, every 5 s.
// Usage: node trickle.mjs <port> [clients=300] [every=3000] [again=1000]
import net from "node:net";

const [port, clients = 300, every = 3000, again = 1000] = process.argv
  .slice(2)
  .map(Number);
const head = `GET /state HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nX-Slow: ${"s".repeat(200)}\r\n\r\n`;
let closed = 0;

function client() {
  const socket = net.connect(port, "127.0.0.1");
  let sent = 0;
  const timer = setInterval(() => {
    if (sent < head.length) socket.write(head[sent++]);
  }, every);
  socket.on("error", () => {});
  socket.on("close", () => {
    clearInterval(timer);
    closed++;
    setTimeout(client, again);
  });
}

for (let i = 0; i < clients; i++) client();
setInterval(() => console.log(`closed by the server so far: ${closed}`), 5000);
