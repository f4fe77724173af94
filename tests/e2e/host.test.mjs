// The host as the pages see it: windows, every bridge operation, the clipboard
// commands, the database commands, persistence, and what an untrusted article may
// not do. Runs the real build/tavrin (tests/e2e/run.sh).

import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, frame, waitFor, startLoopbackServer, origin } from '../support/program.mjs';
import { call, refusal } from '../support/bridge-calls.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

function rootSize() {
    const info = execFileSync('xwininfo', ['-root'], { encoding: 'utf8' });
    return { width: Number(/Width: (\d+)/.exec(info)[1]), height: Number(/Height: (\d+)/.exec(info)[1]) };
}

// Closes a window through its own page, as its close button would, and goes back
// to the main window. The call does not wait for an answer: the window that would
// give it goes away.
async function closeThroughPage(driver, handle, mainHandle) {
    await driver.switchTo().window(handle);
    try {
        await driver.executeScript('setTimeout(() => window.tavrin.closeWindow(), 50); return true;');
    } finally {
        await driver.switchTo().window(mainHandle);
    }
    await waitFor(async () => !(await driver.getAllWindowHandles()).includes(handle), 5000, 'the window to close');
}

// Closes every window through its page, as the user would, and waits for the
// program to end by itself. Whatever the program stored must be on disk by then:
// the web engine's helper processes it leaves behind are killed the moment it is
// gone, as when the desktop session ends.
async function closeAllAndAwaitExit(app) {
    const pids = (args) => {
        try {
            return execFileSync('pgrep', args, { encoding: 'utf8' }).split('\n').filter(Boolean).map(Number);
        } catch {
            return []; // pgrep found none
        }
    };
    const [program] = pids(['-g', String(app.driverProcess.pid), '-x', 'tavrin']);
    assert.ok(program, 'the program runs');
    const helpers = pids(['-P', String(program)]);
    const driver = app.driver;
    for (const handle of await driver.getAllWindowHandles()) {
        await driver.switchTo().window(handle);
        await driver.executeScript('setTimeout(() => window.tavrin.closeWindow(), 20); return true;');
    }
    const running = (pid) => {
        try {
            return !/^\d+ \(.*\) [ZX]/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'));
        } catch {
            return false;
        }
    };
    const deadline = Date.now() + 15000;
    while (running(program)) {
        assert.ok(Date.now() < deadline, 'the program exits by itself once its windows are closed');
        await new Promise((resolve) => setTimeout(resolve, 2));
    }
    for (const pid of helpers) {
        try {
            process.kill(pid, 'SIGKILL');
        } catch {
            // already gone
        }
    }
}

describe('one running program', () => {
    let app;
    let driver;
    before(async () => {
        app = await launch();
        driver = app.driver;
    });
    after(async () => {
        await app?.quit();
    });

    describe('windows', () => {
        test('the main window shows index.html, titled Tavrin, 1200 x 800', async () => {
            assert.equal(await driver.getCurrentUrl(), `${origin}index.html`);
            assert.equal(await driver.getTitle(), 'Tavrin');
            const main = app.windows().filter((w) => w.title === 'Tavrin');
            assert.equal(main.length, 1, JSON.stringify(app.windows()));
            assert.deepEqual([main[0].width, main[0].height], [1200, 800]);
        });

        test('the main window does not shrink below 840 x 580', async () => {
            await driver.manage().window().setRect({ width: 500, height: 300 });
            const main = await waitFor(() => {
                const window = app.windows().find((w) => w.title === 'Tavrin');
                return window && window.width !== 1200 && window;
            }, 5000, 'the resize');
            assert.deepEqual([main.width, main.height], [840, 580]);
            await driver.manage().window().setRect({ width: 1200, height: 800 });
        });

        test('"open-about" opens one About window; after it closes, a new one', async () => {
            const mainHandle = await driver.getWindowHandle();
            await call(driver, 'emitWindowEvent', 'open-about');
            await call(driver, 'emitWindowEvent', 'open-about');
            const handles = await waitFor(async () => {
                const all = await driver.getAllWindowHandles();
                return all.length === 2 && all;
            }, 10000, 'the About window');
            // A later round trip lets any second window the events might make appear.
            await call(driver, 'appVersion');
            assert.equal((await driver.getAllWindowHandles()).length, 2);
            assert.equal(app.windows().filter((w) => w.title === '关于').length, 1);

            const aboutHandle = handles.find((h) => h !== mainHandle);
            await driver.switchTo().window(aboutHandle);
            try {
                assert.equal(await driver.getCurrentUrl(), `${origin}about.html`);
                await waitFor(async () =>
                    (await driver.executeScript('return document.getElementById("version").textContent')) ===
                        '版本：linux v3.1.0', 5000, 'the version line');
            } finally {
                await closeThroughPage(driver, aboutHandle, mainHandle);
            }

            await call(driver, 'emitWindowEvent', 'open-about');
            const again = await waitFor(async () => {
                const all = await driver.getAllWindowHandles();
                return all.length === 2 && all;
            }, 10000, 'a new About window');
            const newAbout = again.find((h) => h !== mainHandle);
            assert.notEqual(newAbout, aboutHandle);
            await closeThroughPage(driver, newAbout, mainHandle);
        });

        test('the About window: 350 x 200, icon, links that open in the system browser', async () => {
            const mainHandle = await driver.getWindowHandle();
            await call(driver, 'emitWindowEvent', 'open-about');
            const about = await waitFor(async () =>
                (await driver.getAllWindowHandles()).find((h) => h !== mainHandle), 10000, 'the About window');
            try {
                const window = await waitFor(() => app.windows().find((w) => w.title === '关于'), 5000, 'its X window');
                assert.deepEqual([window.width, window.height], [350, 200]);
                const screen = rootSize();
                assert.ok(Math.abs(window.x - (screen.width - 350) / 2) <= 1, `centred: ${JSON.stringify(window)}`);
                assert.ok(Math.abs(window.y - (screen.height - 200) / 2) <= 1, `centred: ${JSON.stringify(window)}`);

                await driver.switchTo().window(about);
                await waitFor(() => driver.executeScript(
                    'return document.readyState === "complete" && document.querySelector("img").naturalWidth > 0'),
                5000, 'the icon');
                const links = await driver.executeScript(
                    `return [...document.querySelectorAll('a')].map((a) =>
                        ({ cls: a.className, text: a.textContent, href: a.href }))`);
                assert.equal(links.length, 2);
                for (const link of links) {
                    assert.equal(link.cls, 'external-link');
                    assert.equal(link.text, link.href);
                    assert.match(link.href, /^https:\/\//);
                }
                await driver.findElement({ css: 'a.external-link' }).click();
                await waitFor(() => app.launches().some((l) => l.uri === links[0].href), 5000, 'the launch');
                assert.equal(await driver.getCurrentUrl(), `${origin}about.html`);
            } finally {
                await closeThroughPage(driver, about, mainHandle);
            }
        });
    });

    describe('files and dialogs', () => {
        const markdownFilter = { multiple: false, filters: [{ name: 'Markdown', extensions: ['md', 'markdown'] }] };
        let article;
        let notChosen;
        before(() => {
            article = path.join(app.runDir, '文章.md');
            fs.writeFileSync(article, '# 标题\n\n正文 😀\n');
            notChosen = path.join(app.runDir, 'secret.md');
            fs.writeFileSync(notChosen, 'private');
        });

        test('the open dialog gives the chosen path, or null when cancelled', async () => {
            app.setDialogs([{ path: article }, { cancel: true }]);
            assert.equal(await call(driver, 'openFileDialog', markdownFilter), article);
            assert.equal(await call(driver, 'openFileDialog', markdownFilter), null);
        });

        test('a chosen file is read; a file never chosen is refused', async () => {
            assert.equal(await call(driver, 'readFileText', article), '# 标题\n\n正文 😀\n');
            await refusal(driver, 'readFileText', notChosen);
            await refusal(driver, 'readFileText', '/etc/passwd');
        });

        test('bytes go to a path chosen in the save dialog, as a list or a Uint8Array', async () => {
            const listTarget = path.join(app.runDir, 'list.jpeg');
            const typedTarget = path.join(app.runDir, 'typed.jpeg');
            app.setDialogs([{ path: listTarget }, { path: typedTarget }, { cancel: true }]);
            const save = { filters: [{ name: 'JPEG', extensions: ['jpeg'] }], defaultPath: 'article.jpeg' };

            assert.equal(await call(driver, 'saveFileDialog', save), listTarget);
            await call(driver, 'writeFileBytes', listTarget, [0, 1, 127, 128, 255]);
            assert.deepEqual([...fs.readFileSync(listTarget)], [0, 1, 127, 128, 255]);

            assert.equal(await call(driver, 'saveFileDialog', save), typedTarget);
            const typed = await driver.executeAsyncScript(`
                const done = arguments[arguments.length - 1];
                window.tavrin.writeFileBytes(arguments[0], new Uint8Array([255, 216, 255, 0]))
                    .then(() => done('ok'), (error) => done(String(error)));`, typedTarget);
            assert.equal(typed, 'ok');
            assert.deepEqual([...fs.readFileSync(typedTarget)], [255, 216, 255, 0]);

            assert.equal(await call(driver, 'saveFileDialog', save), null);
        });

        test('writing is refused where the user did not choose to save', async () => {
            await refusal(driver, 'writeFileBytes', article, [65]);
            assert.equal(fs.readFileSync(article, 'utf8'), '# 标题\n\n正文 😀\n');
            await refusal(driver, 'writeFileBytes', path.join(app.runDir, 'new.bin'), [65]);
            assert.equal(fs.existsSync(path.join(app.runDir, 'new.bin')), false);
        });

        test('the sample article is found in the resource directory and read', async () => {
            const resolved = await call(driver, 'resolveResourcePath', 'resources/example.md');
            assert.ok(path.isAbsolute(resolved), resolved);
            const text = await call(driver, 'readFileText', resolved);
            assert.equal(text, fs.readFileSync(path.join(root, 'resources', 'example.md'), 'utf8'));
        });

        test('the version is 3.1.0', async () => {
            assert.equal(await call(driver, 'appVersion'), '3.1.0');
        });
    });

    describe('messages and links', () => {
        test('a message box is titled Tavrin unless a title is given', async () => {
            const before = app.messages().length;
            await call(driver, 'showMessage', '保存成功 ✅');
            await call(driver, 'showMessage', 'Error: 出错了', '复制失败');
            assert.deepEqual(app.messages().slice(before), [
                { title: 'Tavrin', text: '保存成功 ✅' },
                { title: '复制失败', text: 'Error: 出错了' },
            ]);
        });

        const refused = ['javascript:alert(1)', 'file:///etc/passwd', 'ftp://example.com/x', 'https://', 'mailto:'];
        for (const address of refused) {
            test(`openExternal refuses ${address}`, async () => {
                await refusal(driver, 'openExternal', address);
                assert.equal(app.launches().some((l) => l.uri === address), false);
            });
        }

        const allowed = ['https://example.com/a?b=1', 'http://example.org/', 'mailto:someone@example.com', 'tel:12345'];
        for (const address of allowed) {
            test(`openExternal hands ${address} to the system`, async () => {
                await call(driver, 'openExternal', address);
                assert.ok(app.launches().some((l) => l.uri === address));
            });
        }
    });

    describe('httpFetch against a loopback server', () => {
        let server;
        const uploads = [];
        before(async () => {
            server = await startLoopbackServer((request, response) => {
                const chunks = [];
                request.on('data', (chunk) => chunks.push(chunk));
                request.on('end', () => {
                    const body = Buffer.concat(chunks);
                    const url = new URL(request.url, 'http://x');
                    switch (url.pathname) {
                        case '/json':
                            response.setHeader('Content-Type', 'application/json');
                            response.setHeader('X-Trace-Id', 'abc');
                            response.end(JSON.stringify({ 名字: '值', n: 1, list: [true, null] }));
                            break;
                        case '/empty':
                            response.end();
                            break;
                        case '/not-json':
                            response.end('<html>oops</html>');
                            break;
                        case '/missing':
                            response.statusCode = 404;
                            response.end('nothing here');
                            break;
                        case '/bytes':
                            response.setHeader('Content-Type', 'image/png');
                            response.end(Buffer.from([0, 137, 80, 255]));
                            break;
                        case '/echo':
                            response.setHeader('Content-Type', 'application/json');
                            response.end(JSON.stringify({
                                method: request.method,
                                contentType: request.headers['content-type'] ?? null,
                                custom: request.headers['x-custom'] ?? null,
                                body: body.toString('latin1'),
                            }));
                            break;
                        default:
                            response.statusCode = 500;
                            response.end();
                    }
                    uploads.push(url.pathname);
                });
            });
        });
        after(async () => {
            await server?.close();
        });

        test('JSON by default, with lower-case header names', async () => {
            const response = await call(driver, 'httpFetch', `${server.url}/json`, {});
            assert.equal(response.status, 200);
            assert.equal(response.ok, true);
            assert.equal(response.url, `${server.url}/json`);
            assert.deepEqual(response.data, { 名字: '值', n: 1, list: [true, null] });
            assert.equal(response.headers['x-trace-id'], 'abc');
        });

        const cases = [
            { name: 'an empty 2xx body gives an empty record', path: '/empty', options: {}, data: {} },
            { name: 'a non-2xx body that is not JSON keeps its text', path: '/missing', options: {}, data: 'nothing here', status: 404 },
            { name: 'text gives the body as text', path: '/not-json', options: { responseType: 'text' }, data: '<html>oops</html>' },
        ];
        for (const c of cases) {
            test(c.name, async () => {
                const response = await call(driver, 'httpFetch', `${server.url}${c.path}`, c.options);
                assert.deepEqual(response.data, c.data);
                assert.equal(response.status, c.status ?? 200);
                assert.equal(response.ok, (c.status ?? 200) < 300);
            });
        }

        test('binary gives the bytes as a Uint8Array', async () => {
            const seen = await driver.executeAsyncScript(
                `const done = arguments[arguments.length - 1];
                 window.tavrin.httpFetch(arguments[0], { responseType: 'binary' }).then(
                     (r) => done({ typed: r.data instanceof Uint8Array, bytes: Array.from(r.data), status: r.status }),
                     (error) => done({ error }));`,
                `${server.url}/bytes`);
            assert.deepEqual(seen, { typed: true, bytes: [0, 137, 80, 255], status: 200 });
        });

        test('a 2xx body that is not JSON is refused', async () => {
            await refusal(driver, 'httpFetch', `${server.url}/not-json`, {});
        });

        test('a multipart form carries its fields and file part', async () => {
            const response = await call(driver, 'httpFetch', `${server.url}/echo`, {
                method: 'POST',
                headers: { 'Content-Type': 'multipart/form-data', 'X-Custom': '1' },
                body: {
                    form: [
                        { name: 'type', value: 'image' },
                        { name: 'media', value: { bytes: [137, 80, 78, 71, 0, 255], mime: 'image/png', fileName: 'a.png' } },
                    ],
                },
            });
            const echo = response.data;
            assert.equal(echo.method, 'POST');
            assert.equal(echo.custom, '1');
            const boundary = /^multipart\/form-data; *boundary=(.+)$/.exec(echo.contentType)?.[1]?.replace(/^"|"$/g, '');
            assert.ok(boundary, echo.contentType);
            const body = echo.body;
            assert.match(body, /Content-Disposition: form-data; name="type"\r\n(?:.*\r\n)*\r\nimage\r\n/);
            assert.match(body, /Content-Disposition: form-data; name="media"; filename="a.png"/);
            assert.match(body, /Content-Type: image\/png/);
            assert.ok(body.includes(Buffer.from([137, 80, 78, 71, 0, 255]).toString('latin1')), 'file bytes intact');
            assert.ok(body.trimEnd().endsWith(`--${boundary}--`));
        });

        test('a raw text body is sent as given', async () => {
            const response = await call(driver, 'httpFetch', `${server.url}/echo`, {
                method: 'POST',
                headers: { 'Content-Type': 'application/json' },
                body: { text: '{"a":"b"}' },
            });
            assert.equal(response.data.body, '{"a":"b"}');
            assert.equal(response.data.contentType, 'application/json');
        });
    });

    describe('credential store', () => {
        test('a secret is stored, read, deleted', async () => {
            const name = 'e2e-app-secret';
            assert.equal(await call(driver, 'readSecret', name), null);
            await call(driver, 'storeSecret', name, 's3cret-密钥');
            assert.equal(await call(driver, 'readSecret', name), 's3cret-密钥');
            await call(driver, 'storeSecret', name, 'replaced');
            assert.equal(await call(driver, 'readSecret', name), 'replaced');
            await call(driver, 'deleteSecret', name);
            assert.equal(await call(driver, 'readSecret', name), null);
        });
    });

    describe('clipboard commands', () => {
        // Targets every X selection owner offers besides its content.
        const bookkeeping = new Set(['TARGETS', 'TIMESTAMP', 'MULTIPLE', 'SAVE_TARGETS']);
        const contentTargets = () => app.clipboardTargets().filter((t) => !bookkeeping.has(t));

        test('HTML is offered as text/html only, Chinese and emoji intact', async () => {
            const html = '<section><h1>标题 🚀</h1><p style="color:red">正文 😀 &amp; more</p></section>';
            assert.equal(await call(driver, 'invokeCommand', 'write_html_to_clipboard', { text: html }), null);
            assert.deepEqual(contentTargets(), ['text/html']);
            assert.equal(app.clipboard('text/html'), html);
        });

        test('text is offered as plain text only, Chinese and emoji intact', async () => {
            const text = '# 掘金文章 🎉\n\n```js\nconst a = 1;\n```\n';
            await call(driver, 'invokeCommand', 'write_text_to_clipboard', { text });
            const targets = contentTargets();
            assert.ok(targets.includes('UTF8_STRING'), targets.join(' '));
            assert.equal(targets.some((t) => /html/i.test(t)), false, targets.join(' '));
            assert.equal(app.clipboard('UTF8_STRING'), text);
        });

        const refusals = [
            { command: 'no_such_command', args: { text: 'x' }, error: 'command no_such_command not found' },
            {
                command: 'write_html_to_clipboard', args: {},
                error: 'invalid args `text` for command `write_html_to_clipboard`: command write_html_to_clipboard missing required key text',
            },
            {
                command: 'write_text_to_clipboard', args: {},
                error: 'invalid args `text` for command `write_text_to_clipboard`: command write_text_to_clipboard missing required key text',
            },
            { command: 'write_html_to_clipboard', args: { text: 42 }, prefix: 'invalid args `text` for command `write_html_to_clipboard`: ' },
            { command: 'write_text_to_clipboard', args: { text: null }, prefix: 'invalid args `text` for command `write_text_to_clipboard`: ' },
        ];
        for (const c of refusals) {
            test(`${c.command} ${JSON.stringify(c.args)} is refused`, async () => {
                const error = await refusal(driver, 'invokeCommand', c.command, c.args);
                if (c.error) assert.equal(error, c.error);
                else assert.ok(error.startsWith(c.prefix) && error.length > c.prefix.length, error);
            });
        }
    });

    describe('database commands', () => {
        const db = 'sqlite:e2e.db';
        const run = (command, args) => call(driver, 'invokeCommand', command, args);

        test('open, create, insert, select; the file lies in the data directory', async () => {
            assert.equal(await run('openDatabase', { db }), db);
            assert.ok(fs.existsSync(path.join(app.dataDir, 'e2e.db')));
            await run('executeStatement', {
                db,
                query: 'CREATE TABLE IF NOT EXISTS Note (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, score REAL, data BLOB)',
                values: [],
            });
            const [affected, id] = await run('executeStatement', {
                db, query: 'INSERT INTO Note (name, score) VALUES (?, ?)', values: ['主题 😀', null],
            });
            assert.equal(affected, 1);
            assert.equal(typeof id, 'number');
            const rows = await run('selectRows', { db, query: 'SELECT id, name, score FROM Note WHERE id = ?', values: [String(id)] });
            assert.deepEqual(rows, [{ id, name: '主题 😀', score: null }]);
            // Opening again keeps the same data.
            assert.equal(await run('openDatabase', { db }), db);
            assert.equal((await run('selectRows', { db, query: 'SELECT * FROM Note', values: [] })).length, 1);
        });

        const errors = [
            {
                name: 'a database never opened',
                command: 'selectRows', args: { db: 'sqlite:never.db', query: 'SELECT 1', values: [] },
                match: (e) => e === 'database sqlite:never.db not loaded',
            },
            {
                name: 'a missing table',
                command: 'executeStatement', args: { db, query: 'INSERT INTO Missing (a) VALUES (?)', values: ['1'] },
                match: (e) => e.startsWith('error returned from database: (code: 1) ') && e.includes('no such table'),
            },
            {
                name: 'a NOT NULL constraint',
                command: 'executeStatement', args: { db, query: 'INSERT INTO Note (name) VALUES (?)', values: [null] },
                match: (e) => e.startsWith('error returned from database: (code: ') && e.includes('NOT NULL'),
            },
        ];
        for (const c of errors) {
            test(`refused: ${c.name}`, async () => {
                const error = await refusal(driver, 'invokeCommand', c.command, c.args);
                assert.ok(c.match(error), error);
            });
        }
    });

    describe('an untrusted article runs nothing and navigates nowhere', () => {
        const payload = `
            <h2>看起来像一篇文章</h2>
            <img id="bad-img" src="x" onerror="window.top.__pwned = 'img onerror'">
            <svg onload="window.top.__pwned = 'svg onload'"><circle r="1"/></svg>
            <a id="bad-link" href="javascript:window.top.__pwned = 'javascript link'">点我</a>
            <a id="away-link" href="https://example.com/away">外部链接</a>
            <script>window.top.__pwned = 'inline script';</script>
            <iframe srcdoc="<script>window.top.__pwned = 'srcdoc script'</script>"></iframe>
            <iframe src="javascript:window.top.__pwned = 'javascript frame'"></iframe>
            <meta http-equiv="refresh" content="0;url=https://example.com/">
            <form action="https://example.com/post"><button id="bad-submit">提交</button></form>`;

        // Puts the payload into the article area of the preview frame (or the main
        // page while the frame is not there) and gives it time to act.
        async function plant() {
            await driver.executeScript(`
                const frame = document.getElementById('rightFrame');
                const doc = frame && frame.contentDocument && frame.contentDocument.body
                    ? frame.contentDocument : document;
                const holder = doc.createElement('section');
                holder.id = 'planted';
                holder.innerHTML = arguments[0];
                window.__imgSettled = false;
                holder.querySelector('#bad-img').addEventListener('error', () => { window.__imgSettled = true; });
                doc.body.appendChild(holder);
                return doc === document ? 'main' : 'preview';`, payload);
            await waitFor(() => driver.executeScript('return window.__imgSettled'), 5000, 'the broken image');
        }

        test('nothing runs, links and the refresh stay put, no window opens', async () => {
            const mainHandle = await driver.getWindowHandle();
            await plant();
            await driver.executeScript(`
                const frame = document.getElementById('rightFrame');
                const doc = frame && frame.contentDocument && frame.contentDocument.getElementById('planted')
                    ? frame.contentDocument : document;
                doc.getElementById('bad-link').click();
                doc.getElementById('away-link').click();
                doc.getElementById('bad-submit').click();`);
            // Time for a refresh, a navigation or a late handler to take effect.
            await new Promise((resolve) => setTimeout(resolve, 1500));
            assert.equal(await driver.executeScript('return window.__pwned ?? null'), null);
            assert.equal(await driver.getCurrentUrl(), `${origin}index.html`);
            const frameUrl = await driver.executeScript(
                'const f = document.getElementById("rightFrame"); return f ? f.contentWindow.location.href : null');
            if (frameUrl !== null) assert.ok(frameUrl.startsWith(origin), frameUrl);
            assert.deepEqual(await driver.getAllWindowHandles(), [mainHandle]);
        });
    });

    describe('local storage', () => {
        // The web engine writes local storage to disk in batches; what a page stores
        // right before its window closes must still be there in the next run.
        test('a value stored just before the program closes survives a restart', async () => {
            await driver.executeScript('localStorage.setItem("e2e-persist", "留存 ✓")');
            await closeAllAndAwaitExit(app);
            await app.restart();
            driver = app.driver;
            assert.equal(await driver.executeScript('return localStorage.getItem("e2e-persist")'), '留存 ✓');
        });

        test('the words typed right before the close button survive a restart', async () => {
            const marker = ` last-words-${Date.now()}`;
            await waitFor(() => frame(driver, 'leftFrame').execute(
                'return typeof editor !== "undefined" && editor.getValue() !== ""'), 20000, 'the article in the editor');
            await frame(driver, 'leftFrame').within(async () => {
                await driver.executeScript('editor.focus(); editor.setCursor(editor.lineCount(), 0)');
                await driver.actions().sendKeys(marker).perform();
            });
            await waitFor(() => driver.executeScript(
                'return (localStorage.getItem("lastArticle") || "").endsWith(arguments[0])', marker),
            5000, 'the page to store the typed words');
            await closeAllAndAwaitExit(app);
            await app.restart();
            driver = app.driver;
            const stored = await driver.executeScript('return localStorage.getItem("lastArticle")');
            assert.ok(stored.endsWith(marker), `stored article ends with ${JSON.stringify(stored.slice(-40))}`);
        });

        test('with the About window open, the program still ends by itself and keeps what was stored', async () => {
            await call(driver, 'emitWindowEvent', 'open-about');
            await waitFor(async () => (await driver.getAllWindowHandles()).length === 2, 5000, 'the About window');
            await driver.executeScript('localStorage.setItem("e2e-about-open", "kept")');
            await closeAllAndAwaitExit(app);
            await app.restart();
            driver = app.driver;
            assert.equal(await driver.executeScript('return localStorage.getItem("e2e-about-open")'), 'kept');
        });
    });
});
