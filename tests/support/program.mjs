// Drives the real build/tavrin for whole-program tests and benchmarks.
//
// launch() gives the program fresh home folders, starts WebKitWebDriver (which
// starts the program with --automation and passes its own environment on), and
// opens a WebDriver session on the main window once index.html has loaded.
// Everything a run writes (home folders, dialog answers, message boxes, the
// program's output) stays under one folder of the test run's artifacts.

import { Capabilities, WebDriver } from 'selenium-webdriver';
import { HttpClient, Executor } from 'selenium-webdriver/http/index.js';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const binary = process.env.TAVRIN_BINARY || path.join(root, 'build', 'tavrin');
export const origin = 'tavrin://localhost/';

const artifactsDir = process.env.TAVRIN_E2E_ARTIFACTS || os.tmpdir();
const startTimeoutMs = 30000;

// Process groups of drivers still running, killed when node exits whatever happens.
const liveGroups = new Set();
process.on('exit', () => {
    for (const group of liveGroups) signalGroup(group, 'SIGKILL');
});
for (const signal of ['SIGINT', 'SIGTERM']) {
    process.once(signal, () => process.exit(128 + os.constants.signals[signal]));
}

// `args`: what the program gets on its command line besides --automation (a file to open).
export async function launch({ dialogs = [], env = {}, home, args = [] } = {}) {
    const app = new App({ env, home });
    app.args = args;
    app.setDialogs(dialogs);
    await app.start();
    return app;
}

class App {
    constructor({ env, home }) {
        this.runDir = fs.mkdtempSync(path.join(artifactsDir, 'tavrin-'));
        this.home = home ?? path.join(this.runDir, 'home');
        this.extraEnv = env;
        this.dialogsFile = path.join(this.runDir, 'dialogs.jsonl');
        this.messagesFile = path.join(this.runDir, 'messages.jsonl');
        this.launchesFile = path.join(this.runDir, 'launches.jsonl');
        this.xdg = {
            HOME: this.home,
            XDG_DATA_HOME: path.join(this.home, '.local', 'share'),
            XDG_CONFIG_HOME: path.join(this.home, '.config'),
            XDG_CACHE_HOME: path.join(this.home, '.cache'),
        };
        for (const dir of Object.values(this.xdg)) fs.mkdirSync(dir, { recursive: true });
        this.dataDir = path.join(this.xdg.XDG_DATA_HOME, 'com.korvix.Tavrin');
        this.starts = 0;
        this.args = [];
        this.driver = null;
        this.driverProcess = null;
    }

    async start() {
        this.starts += 1;
        this.logFile = path.join(this.runDir, `program-${this.starts}.log`);
        const log = fs.openSync(this.logFile, 'a');
        const port = await freePort();
        this.driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], {
            env: {
                ...process.env,
                ...this.xdg,
                // No accessibility bus in a headless run.
                NO_AT_BRIDGE: '1',
                TAVRIN_TEST_DIALOGS: this.dialogsFile,
                TAVRIN_TEST_MESSAGES: this.messagesFile,
                // Addresses the program would open in the system browser.
                TAVRIN_TEST_LAUNCHES: this.launchesFile,
                ...this.extraEnv,
            },
            stdio: ['ignore', log, log],
            // Its own process group, so the driver and the program it starts can be
            // ended together.
            detached: true,
        });
        fs.closeSync(log);
        let spawnError = null;
        this.driverProcess.once('error', (error) => { spawnError = error; });
        const group = this.driverProcess.pid;
        if (group) liveGroups.add(group);
        try {
            const server = `http://127.0.0.1:${port}`;
            await waitFor(() => {
                if (spawnError) throw spawnError;
                return serverAnswers(server);
            }, 10000, 'WebKitWebDriver to listen');
            const capabilities = new Capabilities({
                'webkitgtk:browserOptions': { binary, args: ['--automation', ...this.args] },
            });
            const session = WebDriver.createSession(new Executor(new HttpClient(server)), capabilities);
            await withTimeout(session.getSession(), startTimeoutMs);
            this.driver = session;
            await waitFor(async () => {
                const url = await this.driver.getCurrentUrl();
                if (!url.startsWith(origin)) return false;
                return (await this.driver.executeScript('return document.readyState')) === 'complete';
            }, startTimeoutMs, 'the main window to load index.html');
        } catch (error) {
            await this.stop();
            const output = fs.existsSync(this.logFile) ? fs.readFileSync(this.logFile, 'utf8') : '';
            error.message += `\n--- program and driver output (${this.logFile}) ---\n${output}`;
            throw error;
        }
    }

    // Ends the program the way a user would, by closing its windows, so that it
    // writes out what it keeps (local storage); then the session and the driver.
    // Whatever is left after that is killed.
    async stop() {
        const child = this.driverProcess;
        this.driverProcess = null;
        const group = child?.pid;
        if (this.driver) {
            await withTimeout(this.closeWindows(group), 8000).catch(() => {});
            await withTimeout(this.driver.quit(), 3000).catch(() => {});
            this.driver = null;
        }
        if (!group) return;
        // By now the program has normally exited on its own; the driver and any web
        // engine helper left behind hold nothing worth waiting for.
        signalGroup(group, 'SIGTERM');
        const ended = await waitFor(() => groupMembers(group).length === 0, 500).then(() => true, () => false);
        if (!ended) {
            signalGroup(group, 'SIGKILL');
            await waitFor(() => groupMembers(group).length === 0, 5000).catch(() => {});
        }
        liveGroups.delete(group);
    }

    async closeWindows(group) {
        const driver = this.driver;
        for (const handle of await driver.getAllWindowHandles()) {
            try {
                await driver.switchTo().window(handle);
                // Deferred, so the script's answer is sent before its window goes.
                await driver.executeScript('setTimeout(() => window.tavrin.closeWindow(), 20); return true;');
            } catch (error) {
                if (process.env.TAVRIN_E2E_DEBUG) console.error(`closing ${handle}: ${error.message}`);
            }
        }
        await waitFor(() => !groupMembers(group).some((p) => p.name === 'tavrin'), 5000, 'the program to exit');
    }

    async quit() {
        await this.stop();
    }

    // Starts the program again on the same home folders (for what must persist).
    async restart() {
        await this.stop();
        await this.start();
    }

    // Replaces the queue of answers that the next file dialogs take, in order:
    // {path: '/abs/file'} or {cancel: true}.
    setDialogs(list) {
        fs.writeFileSync(this.dialogsFile, list.map((answer) => JSON.stringify(answer) + '\n').join(''));
    }

    // Message boxes the program has shown so far: [{title, text}].
    messages() {
        return readJsonLines(this.messagesFile);
    }

    // Addresses the program handed to the system browser so far: [{uri}].
    launches() {
        return readJsonLines(this.launchesFile);
    }

    // The program's visible top-level windows on the X display:
    // [{id, title, width, height, x, y}].
    windows() {
        const tree = execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' });
        const windows = [];
        for (const match of tree.matchAll(/^\s+(0x[0-9a-f]+) "(.*)": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/gm)) {
            const [, id, title, width, height, x, y] = match;
            const info = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
            if (!/Map State: IsViewable/.test(info)) continue;
            windows.push({ id, title, width: +width, height: +height, x: +x, y: +y });
        }
        return windows;
    }

    // The clipboard's content for one target; throws when the target is not offered.
    clipboard(target = 'text/html') {
        return execFileSync('xclip', ['-selection', 'clipboard', '-o', '-t', target], {
            encoding: 'utf8',
            timeout: 5000,
            stdio: ['ignore', 'pipe', 'pipe'],
        });
    }

    clipboardTargets() {
        return this.clipboard('TARGETS').split('\n').map((t) => t.trim()).filter(Boolean);
    }

    // Output of the program and the driver for the current start.
    log() {
        return fs.existsSync(this.logFile) ? fs.readFileSync(this.logFile, 'utf8') : '';
    }
}

// Calls one bridge operation from the page the driver is on. Resolves with
// {ok: true, value} or {ok: false, error}, the text the operation rejected with.
export async function bridgeCall(driver, operation, ...args) {
    return driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         const [operation, args] = arguments;
         try {
             window.tavrin[operation](...args).then(
                 (value) => done({ ok: true, value: value === undefined ? null : value }),
                 (error) => done({ ok: false, error }));
         } catch (error) {
             done({ ok: false, thrown: String(error) });
         }`,
        operation,
        args,
    );
}

// Runs script inside the frame whose element has the given id, then returns to
// the top page: frame(driver, 'rightFrame').execute('return document.title').
export function frame(driver, id) {
    const inside = async (run) => {
        await driver.switchTo().frame(await driver.findElement({ id }));
        try {
            return await run();
        } finally {
            await driver.switchTo().defaultContent();
        }
    };
    return {
        execute: (script, ...args) => inside(() => driver.executeScript(script, ...args)),
        executeAsync: (script, ...args) => inside(() => driver.executeAsyncScript(script, ...args)),
        within: inside,
    };
}

// Polls fn (sync or async) until it returns a truthy value, which it resolves with.
// A call that never answers (a hung page) still ends the wait at the deadline.
export async function waitFor(fn, timeoutMs = 5000, what = 'condition') {
    const deadline = Date.now() + timeoutMs;
    let lastError;
    for (;;) {
        try {
            const value = await withTimeout(Promise.resolve().then(fn), Math.max(deadline - Date.now(), 1));
            if (value) return value;
        } catch (error) {
            lastError = error;
        }
        if (Date.now() > deadline) {
            const cause = lastError ? ` (last error: ${lastError.message ?? lastError})` : '';
            throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${cause}`);
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

// An HTTP server on the loopback interface for the program to talk to.
export async function startLoopbackServer(handler) {
    const server = http.createServer(handler);
    await new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(0, '127.0.0.1', resolve);
    });
    const { port } = server.address();
    return {
        url: `http://127.0.0.1:${port}`,
        close: () => new Promise((resolve) => {
            server.closeAllConnections?.();
            server.close(() => resolve());
        }),
    };
}

function readJsonLines(file) {
    if (!fs.existsSync(file)) return [];
    return fs.readFileSync(file, 'utf8')
        .split('\n')
        .filter((line) => line.trim() !== '')
        .map((line) => JSON.parse(line));
}

function freePort() {
    return new Promise((resolve, reject) => {
        const probe = net.createServer();
        probe.once('error', reject);
        probe.listen(0, '127.0.0.1', () => {
            const { port } = probe.address();
            probe.close(() => resolve(port));
        });
    });
}

function serverAnswers(server) {
    return new Promise((resolve) => {
        http.get(`${server}/status`, (response) => {
            response.resume();
            resolve(response.statusCode === 200);
        }).on('error', () => resolve(false));
    });
}

function signalGroup(group, signal) {
    try {
        process.kill(-group, signal);
    } catch {
        // The group is already gone.
    }
}

// Live processes of a process group: [{pid, name}]. Zombies don't count; they are
// gone already and only wait to be reaped.
function groupMembers(group) {
    const members = [];
    for (const entry of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        try {
            const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
            const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
            const [state, , pgrp] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
            if (Number(pgrp) === group && state !== 'Z') members.push({ pid: Number(entry), name });
        } catch {
            // The process ended while we looked.
        }
    }
    return members;
}

function withTimeout(promise, ms) {
    let timer;
    const timeout = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`timed out after ${ms} ms`)), ms);
    });
    return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}
