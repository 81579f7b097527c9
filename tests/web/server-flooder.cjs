// A flood of empty lines for the server's test, run as a process of its
// own so that the test's clock is not held up by it: CONNECTIONS
// connections to 127.0.0.1:PORT, each sending "\r\n" as fast as the socket
// takes it and connecting again when the server closes it, for MS
// milliseconds, at most BYTES bytes and MADE connections in all. Prints "flooding" once every
// connection has sent, and at its end one line of JSON: bytes sent,
// connections made, and how many answers began with a status line.
// usage: node server-flooder.cjs PORT CONNECTIONS MS BYTES MADE
"use strict";
const net = require("node:net");

const [port, connections, ms, budget, most] = process.argv.slice(2).map(Number);
const piece = Buffer.alloc(64 * 1024, "\r\n");
const tally = {bytes: 0, connections: 0, answers: 0};
const end = Date.now() + ms;
let started = 0;
let open = 0;

function flood(first) {
    if (Date.now() >= end || tally.bytes >= budget || tally.connections >= most)
        return;
    ++tally.connections;
    ++open;
    const socket = net.connect({port, host: "127.0.0.1"});
    let said = false;
    socket.on("error", () => {});
    socket.on("data", (d) => {
        if (!said && d.subarray(0, 5).toString("latin1") === "HTTP/") {
            said = true;
            ++tally.answers;
        }
    });
    socket.on("close", () => {
        --open;
        flood(false);
        if (open === 0)
            finish();
    });
    const write = () => {
        while (!socket.destroyed && Date.now() < end && tally.bytes < budget) {
            tally.bytes += piece.length;
            if (!socket.write(piece)) {
                socket.once("drain", write);
                return;
            }
        }
        socket.destroy();
    };
    socket.on("connect", () => {
        if (first && ++started === connections)
            console.log("flooding");
        write();
    });
}

let finished = false;
function finish() {
    if (finished)
        return;
    finished = true;
    console.log(JSON.stringify(tally));
}

for (let i = 0; i < connections; ++i)
    flood(true);
// The last connections may wait on a server that no longer reads.
setTimeout(() => {
    finish();
    process.exit(0);
}, ms + 2000).unref();
