// Resident memory of the web processes started under a running program's driver (kB),
// from /proc; null where it cannot be read.
import fs from 'node:fs';
import { execFileSync } from 'node:child_process';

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
