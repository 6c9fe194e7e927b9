// A TCP proxy on loopback in front of the reference service. It passes
// everything through, except that holdNextBody() makes it stop reading the
// next request's body half-way: the service has half of it, the rest waits in
// the sockets, and the program's upload is still being sent. discardRest()
// then drops whatever more the program sends, as a network that lost it, until
// the program hangs up; the service's side is closed with it.
import net from "node:net";

export async function startHoldingProxy(targetPort) {
  const sockets = new Set();
  let hold = null;  // the next body to hold

  const server = net.createServer((client) => {
    const upstream = net.connect(targetPort, "127.0.0.1");
    sockets.add(client).add(upstream);
    let held = null;  // this connection's hold, once its head has come
    let watch = hold;
    let head = Buffer.alloc(0);
    let limit = Infinity;  // bytes to forward before holding
    let forwarded = 0;
    let discarding = false;
    const drop = () => {
      client.destroy();
      upstream.destroy();
      if (held && client.destroyed && upstream.destroyed) held.ended();
    };
    client.on("close", drop).on("error", drop);
    upstream.on("close", drop).on("error", drop);
    client.on("end", () => (discarding ? drop() : upstream.end()));
    upstream.pipe(client);

    client.on("data", (chunk) => {
      if (watch && !held) {
        head = Buffer.concat([head, chunk]);
        const end = head.indexOf("\r\n\r\n");
        if (end >= 0) {
          const length = Number(/\r\ncontent-length:\s*(\d+)/i.exec(head.subarray(0, end).toString("latin1"))?.[1] ?? 0);
          if (length > 0) {
            if (hold === watch) hold = null;
            held = watch;
            held.bodyBytes = length;
            held.bodyStart = end + 4;
            limit = held.bodyStart + Math.floor(length / 2);
            held.discardRest = () => {
              discarding = true;
              client.resume();
            };
          }
          watch = null;
        }
      }
      if (discarding) return;
      const room = limit - forwarded;
      if (chunk.length > room) {
        // Half the body is through: the rest waits, unread.
        upstream.write(chunk.subarray(0, room));
        forwarded += room;
        client.pause();
        held.reached({ bodyBytes: held.bodyBytes, forwarded: forwarded - held.bodyStart });
        return;
      }
      upstream.write(chunk);
      forwarded += chunk.length;
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));

  return {
    port: server.address().port,
    // Holds the next request that has a body. `reached` resolves with
    // { bodyBytes, forwarded } once half its body is through; `ended` once
    // both of its connections are closed.
    holdNextBody() {
      const entry = {};
      entry.reachedPromise = new Promise((resolve) => (entry.reached = resolve));
      entry.endedPromise = new Promise((resolve) => (entry.ended = resolve));
      hold = entry;
      return {
        reached: entry.reachedPromise,
        ended: entry.endedPromise,
        discardRest: () => entry.discardRest?.(),
      };
    },
    async stop() {
      for (const socket of sockets) socket.destroy();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}
