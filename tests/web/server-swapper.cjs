// Swaps a folder for a link and back for the server's race test: FOLDER is
// renamed aside, a link to TARGET put in its place, then the folder put
// back, each left HOLD milliseconds (a fraction: a server's checks and open
// take tens of microseconds); for MS milliseconds or COUNT swaps, then the
// folder is left in place. Prints the number of swaps made.
// usage: node server-swapper.cjs FOLDER TARGET MS COUNT HOLD
"use strict";
const fs = require("node:fs");

const [folder, target, ms, count, hold] = process.argv.slice(2);
const aside = `${folder}.aside`;
const end = Date.now() + Number(ms);
// A wait that keeps the processor, as a sleep of under a millisecond is
// not to be had.
const wait = () => {
    const until = process.hrtime.bigint() + BigInt(Math.round(Number(hold) * 1e6));
    while (process.hrtime.bigint() < until)
        ;
};
let swaps = 0;
while (Date.now() < end && swaps < Number(count)) {
    fs.renameSync(folder, aside);
    fs.symlinkSync(target, folder);
    wait();
    fs.unlinkSync(folder);
    fs.renameSync(aside, folder);
    wait();
    ++swaps;
}
console.log(swaps);
