// The command line of web/server/serve.cjs: which site, port and addresses, and
// each reason it cannot start said in one line with a status.
"use strict";
const fs = require("node:fs");
const net = require("node:net");
const os = require("node:os");

const usage = "usage: node web/server/serve.cjs SITE [PORT] [--lan] | --check-port PORT [--lan] | --help";
const help = `${usage}
Serves the folder SITE at http://127.0.0.1:PORT/ (PORT 8080 if not given, 0 for
any free one) until Ctrl-C; scripts/web --serve runs it on the site it builds.
  --lan         serve every address of this machine too, for the other devices
                of its network, and print those addresses
  --check-port  only try whether PORT can be listened on: status 1 and a free
                port named if not
  --help        print this and end`;
const loopback = "127.0.0.1";
// --lan: every address of the machine, IPv6 and IPv4 ("::" takes both),
// or IPv4's alone where the machine cannot listen on IPv6.
const everyAddress = ["::", "0.0.0.0"];

// The words, for a user, of a reason the server cannot listen.
function listenProblem(error, port, host) {
    const where = `port ${port} on ${host === loopback ? loopback : "this machine's addresses"}`;
    switch (error.code) {
    case "EADDRINUSE": return `${where} is in use by another program`;
    case "EACCES": return `${where} is refused to this user (ports below 1024 need root)`;
    case "EADDRNOTAVAIL": return `${host} is not an address of this machine`;
    default: return `cannot listen on ${where}: ${error.code ?? error.message}`;
    }
}

// Listens on port at host and closes again: resolves with null when it can,
// else with the error.
function tryPort(port, host) {
    return new Promise((resolve) => {
        const probe = net.createServer();
        probe.once("error", resolve);
        probe.listen({port, host, exclusive: true}, () => probe.close(() => resolve(null)));
    });
}

// The first port above port (up to 100 on) that can be listened on, or null.
async function freePortAbove(port, host) {
    for (let p = port + 1; p <= Math.min(port + 100, 65535); ++p) {
        if (!(await tryPort(p, host)))
            return p;
    }
    return null;
}

// The host to listen on: loopback, or for --lan the first of everyAddress
// the machine has.
async function hostFor(lan) {
    if (!lan)
        return loopback;
    for (const host of everyAddress) {
        if (!(await tryPort(0, host)))
            return host;
    }
    return everyAddress.at(-1);
}

// Why the port cannot be listened on, with a free one to try, or null.
async function portProblem(port, host) {
    const error = await tryPort(port, host);
    if (!error)
        return null;
    const free = error.code === "EADDRINUSE" || error.code === "EACCES" ? await freePortAbove(Math.max(port, 1023), host) : null;
    return listenProblem(error, port, host) + (free ? `; port ${free} is free` : "");
}

// Why root cannot be served, or null.
function siteProblem(root) {
    let stat;
    try {
        stat = fs.statSync(root);
    } catch (error) {
        return error.code === "ENOENT" ? `no site at ${root}: no such folder (scripts/web builds one)`
            : `cannot read the site at ${root}: ${error.code}`;
    }
    return stat.isDirectory() ? null : `${root} is a file, not the site's folder`;
}

// The addresses of this machine other devices can reach it by, as URLs.
function networkURLs(port) {
    const urls = [];
    for (const entries of Object.values(os.networkInterfaces())) {
        for (const entry of entries ?? []) {
            if (entry.internal || (entry.family === "IPv6" && /^fe80:/i.test(entry.address)))
                continue;
            urls.push(entry.family === "IPv6" ? `http://[${entry.address}]:${port}/` : `http://${entry.address}:${port}/`);
        }
    }
    return urls;
}

function parse(args) {
    if (args.includes("--help") || args.includes("-h")) {
        const alone = args.length === 1;
        return {help: alone, problem: alone ? null : "--help is given alone"};
    }
    const lan = args.includes("--lan");
    const rest = args.filter((a) => a !== "--lan");
    const check = rest[0] === "--check-port";
    const [root, portText = "8080"] = check ? [null, rest[1]] : rest;
    const problem = check && rest.length !== 2 ? "--check-port takes a port"
        : !check && (rest.length < 1 || rest.length > 2) ? "a site's folder and at most a port are taken"
        : rest.find((a) => a.startsWith("-") && a !== "--check-port") ? `unknown option ${rest.find((a) => a.startsWith("-"))}`
        : !/^[0-9]{1,5}$/.test(portText) || Number(portText) > 65535 ? `${JSON.stringify(portText)} is not a port (0 to 65535)`
        : null;
    return {lan, check, root, port: Number(portText), problem};
}

function fail(line, status) {
    console.error(`serve: ${line}`);
    process.exit(status);
}

async function main(serveSite) {
    const {help: asked, lan, check, root, port, problem} = parse(process.argv.slice(2));
    if (problem)
        fail(`${problem}\n${usage}`, 2);
    if (asked) {
        console.log(help);
        return;
    }
    const host = await hostFor(lan);
    if (check) {
        const busy = await portProblem(port, host);
        if (busy)
            fail(busy, 1);
        return;
    }
    const notSite = siteProblem(root);
    if (notSite)
        fail(notSite, 1);
    let server;
    try {
        server = await serveSite(root, port, {}, host);
    } catch (error) {
        fail(error.syscall === "listen" ? await portProblem(port, host) ?? listenProblem(error, port, host)
             : `cannot serve ${root}: ${error.message}`, 1);
    }
    const bound = server.address().port;
    console.log(`http://${loopback}:${bound}/`);
    if (!lan) {
        console.error(`serve: on this machine only (${loopback}); --lan serves other devices too. Ctrl-C ends it.`);
        return;
    }
    const urls = networkURLs(bound);
    for (const url of urls)
        console.log(url);
    console.error(urls.length
        ? `serve: on every address of this machine as well: open ${urls[0]} on a device of the same network. Ctrl-C ends it.`
        : "serve: on every address of this machine as well, but it has no network address besides loopback. Ctrl-C ends it.");
}

module.exports = {main, parse, listenProblem, siteProblem, networkURLs};
