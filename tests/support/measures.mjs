// What the benchmarks measure in a running program, and how they sum up their figures.
import fs from 'node:fs';
import { execFileSync } from 'node:child_process';

// The value below which the share `p` (0 to 1) of the values lie.
export function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

export const median = (values) => percentile(values, 0.5);

// A meter of the longest stretch during which the main page could not run a timer task
// (so could not take a key): installs `benchStallMeter()` in the main page, which starts
// a meter and returns { longest(), reset(), stop() }.
export function installStallMeter(driver) {
  return driver.executeScript(`
    window.benchStallMeter = () => {
      let last = performance.now();
      let longest = 0;
      let ticking = true;
      const tick = () => {
        const now = performance.now();
        longest = Math.max(longest, now - last);
        last = now;
        if (ticking) setTimeout(tick, 0);
      };
      setTimeout(tick, 0);
      return {
        longest: () => Math.max(longest, performance.now() - last),
        reset: () => { longest = 0; last = performance.now(); },
        stop: () => { ticking = false; },
      };
    };`);
}

// Resident memory of the web processes started under a running program's driver (kB),
// from /proc; null where it cannot be read.
export function webProcessMemory(app) {
  try {
    const out = execFileSync('ps', ['-o', 'pid=,comm=', '-g', String(app.driverProcess.pid)], { encoding: 'utf8' });
    return out.split('\n').filter((line) => /WebKitWebProces/.test(line)).reduce((sum, line) => {
      const status = fs.readFileSync(`/proc/${line.trim().split(/\s+/)[0]}/status`, 'utf8');
      return sum + Number(/^VmRSS:\s+(\d+)/m.exec(status)[1]);
    }, 0);
  } catch {
    return null;
  }
}
