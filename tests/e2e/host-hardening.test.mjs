// The host against hostile servers, hostile calls and hostile articles: answers
// too deep, too large or too slow, calls from frames that are not the program's
// own page, articles that try to navigate, images named behind a fake WeChat
// address, and an article too large for local storage. One program for all of it.

import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, frame, waitFor, startLoopbackServer, origin } from '../support/program.mjs';
import { call, refusal } from '../support/bridge-calls.mjs';

// A binary body whose every byte is known: byte i is (i * 31 + 7) mod 256.
function patternBytes(size) {
    const bytes = Buffer.alloc(size);
    for (let i = 0; i < size; i += 1) bytes[i] = (i * 31 + 7) & 0xff;
    return bytes;
}

// Fetches in the page and hands back only a summary, so megabytes do not cross WebDriver.
function fetchSummary(driver, url, options) {
    return driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        window.tavrin.httpFetch(arguments[0], arguments[1]).then((r) => {
            const data = r.data;
            let wrong = -1;
            if (data instanceof Uint8Array) {
                for (let i = 0; i < data.length; i += 1) {
                    if (data[i] !== ((i * 31 + 7) & 0xff)) { wrong = i; break; }
                }
            }
            done({ ok: true, status: r.status, typed: data instanceof Uint8Array,
                   length: data.length, wrong });
        }, (error) => done({ ok: false, error }));`, url, options);
}

async function setArticle(driver, markdown) {
    await frame(driver, 'leftFrame').execute('editor.setValue(arguments[0])', markdown);
}

describe('a hardened host', () => {
    let app;
    let driver;
    let server;
    let cdn;
    let elsewhere;
    const cdnRequests = [];
    const elsewhereRequests = [];

    before(async () => {
        server = await startLoopbackServer((request, response) => {
            switch (new URL(request.url, 'http://x').pathname) {
                case '/deep':
                    response.setHeader('Content-Type', 'application/json');
                    response.end('['.repeat(100000) + ']'.repeat(100000));
                    break;
                case '/declared-huge':
                    // Says 70 MB, then sends its bytes as slowly as it likes.
                    response.setHeader('Content-Length', String(70 << 20));
                    response.write(Buffer.alloc(1024));
                    break;
                case '/binary-5mb':
                    response.setHeader('Content-Type', 'application/octet-stream');
                    response.end(patternBytes(5 << 20));
                    break;
                case '/text-200mb': {
                    // No length given: the host finds out by reading.
                    response.setHeader('Content-Type', 'text/plain');
                    const chunk = Buffer.alloc(1 << 20, 'x');
                    let sent = 0;
                    const more = () => {
                        while (sent < 200 && !response.destroyed) {
                            sent += 1;
                            if (!response.write(chunk)) return response.once('drain', more);
                        }
                        return response.end();
                    };
                    response.on('error', () => {});
                    more();
                    break;
                }
                case '/text-20mb':
                    response.setHeader('Content-Type', 'text/plain');
                    response.end('x'.repeat(20 << 20));
                    break;
                case '/mixed-1mb':
                    // Bytes that are not UTF-8 text, read as text: replaced characters.
                    response.end(patternBytes(1 << 20));
                    break;
                case '/binary-20mb':
                    response.end(patternBytes(20 << 20));
                    break;
                default:
                    response.statusCode = 404;
                    response.end();
            }
        });
        // Only what the host fetches counts; the preview may show other images itself.
        const image = (requests) => (request, response) => {
            if (request.headers['user-agent'] === 'Tavrin') requests.push(request.url);
            response.setHeader('Content-Type', 'image/png');
            response.end(patternBytes(64));
        };
        cdn = await startLoopbackServer(image(cdnRequests));
        elsewhere = await startLoopbackServer(image(elsewhereRequests));
        app = await launch();
        driver = app.driver;
        await waitFor(() => frame(driver, 'leftFrame').execute(
            'return typeof editor !== "undefined" && editor.getValue() !== ""'), 20000, 'the article in the editor');
    });
    after(async () => {
        await app?.quit();
        await server?.close();
        await cdn?.close();
        await elsewhere?.close();
    });

    describe('answers from outside', () => {
        test('JSON nested 100,000 deep is refused and the program lives on', async () => {
            const error = await refusal(driver, 'httpFetch', `${server.url}/deep`, {});
            assert.equal(error, `the response from ${server.url}/deep is nested more than 512 levels deep`);
            assert.equal(await call(driver, 'appVersion'), '3.1.0');
        });

        test('an answer declared larger than the limit is refused at once', async () => {
            const error = await refusal(driver, 'httpFetch', `${server.url}/declared-huge`, { responseType: 'binary' });
            assert.equal(error, `the response from ${server.url}/declared-huge is larger than 64 MB`);
        });

        test('a 5 MB binary answer arrives whole, as a Uint8Array', async () => {
            const summary = await fetchSummary(driver, `${server.url}/binary-5mb`, { responseType: 'binary' });
            assert.deepEqual(summary, { ok: true, status: 200, typed: true, length: 5 << 20, wrong: -1 });
        });

        test('large answers one after another leave the program running', async () => {
            for (let round = 0; round < 2; round += 1) {
                const huge = await fetchSummary(driver, `${server.url}/text-200mb`, { responseType: 'text' });
                assert.deepEqual(huge, { ok: false, error: `the response from ${server.url}/text-200mb is larger than 64 MB` });
                const bytes = await fetchSummary(driver, `${server.url}/binary-20mb`, { responseType: 'binary' });
                assert.deepEqual([bytes.length, bytes.wrong], [20 << 20, -1]);
            }
            const text = await fetchSummary(driver, `${server.url}/text-20mb`, { responseType: 'text' });
            assert.equal(text.length, 20 << 20);
            for (let round = 0; round < 12; round += 1) {
                const mixed = await fetchSummary(driver, `${server.url}/mixed-1mb`, { responseType: 'text' });
                assert.equal(mixed.ok, true, JSON.stringify(mixed));
            }
            assert.equal(await call(driver, 'appVersion'), '3.1.0');
        });
    });

    test('selectRows records keep the columns in query order', async () => {
        const db = 'sqlite:order.db';
        const command = (name, args) => call(driver, 'invokeCommand', name, { db, ...args });
        await command('openDatabase', {});
        await command('executeStatement', { query: 'CREATE TABLE IF NOT EXISTS t (zeta TEXT, alpha TEXT, mid INTEGER, beta TEXT)' });
        await command('executeStatement', { query: 'INSERT INTO t VALUES (?, ?, ?, ?)', values: ['z', 'a', '3', 'b'] });
        const keys = await driver.executeAsyncScript(`
            const done = arguments[arguments.length - 1];
            window.tavrin.invokeCommand('selectRows', { db: arguments[0], query: 'SELECT zeta, alpha, mid, beta FROM t' })
                .then((rows) => done(rows.map((row) => Object.keys(row))), (error) => done(error));`, db);
        assert.deepEqual(keys, [['zeta', 'alpha', 'mid', 'beta']]);
    });

    test('calls are read as their JSON: too deep or broken ones are refused plainly', async () => {
        const answers = await driver.executeAsyncScript(`
            const done = arguments[arguments.length - 1];
            let deep = 'end';
            for (let i = 0; i < 600; i += 1) deep = [deep];
            const ask = (promise) => promise.then((value) => ({ answered: value }), (error) => ({ refused: String(error) }));
            const command = (record) => ask(window.tavrin.invokeCommand('write_text_to_clipboard', record));
            Promise.all([
                command({ text: deep }),
                command({ text: 'x', deep }),
                command({ text: 'lone \\ud800 surrogate' }),
                command({ text: 5 }),
                command({ text: 'plain 文字 😀', skipped: undefined, when: new Date(0), list: [undefined, NaN, -0, 1e21, 2.5] }),
            ]).then(done);`);
        const nested = { refused: 'the call is nested more than 512 levels deep' };
        assert.deepEqual(answers.slice(0, 3), [nested, nested, { refused: 'malformed bridge call' }]);
        assert.match(answers[3].refused, /invalid args `text` for command `write_text_to_clipboard`/);
        assert.deepEqual(answers[4], { answered: null });
    });

    describe('the bridge answers only the program\'s own top-level page', () => {
        test('a sandboxed frame calling the message handler is refused', async () => {
            await driver.executeScript(`
                const sandboxed = document.createElement('iframe');
                sandboxed.id = 'e2e-sandboxed';
                sandboxed.setAttribute('sandbox', 'allow-scripts');
                sandboxed.srcdoc = '<p>sandboxed</p>';
                document.body.appendChild(sandboxed);`);
            const sandboxed = await driver.findElement({ id: 'e2e-sandboxed' });
            await driver.switchTo().frame(sandboxed);
            let answers;
            try {
                answers = await driver.executeAsyncScript(`
                    const done = arguments[arguments.length - 1];
                    const handler = window.webkit.messageHandlers.tavrin;
                    const ask = (message) => handler.postMessage(message).then(
                        (value) => ({ answered: value }), (error) => ({ refused: error.message ?? String(error) }));
                    Promise.all([
                        ask({ op: 'readSecret', args: ['appSecret'] }),
                        ask({ op: 'appVersion', args: [], token: '0'.repeat(32) }),
                    ]).then((all) => done({ origin: String(window.origin), bridge: typeof window.tavrin, all }));`);
            } finally {
                await driver.switchTo().defaultContent();
                await driver.executeScript('document.getElementById("e2e-sandboxed").remove()');
            }
            assert.equal(answers.origin, 'null');
            assert.equal(answers.bridge, 'undefined');
            const refused = { refused: "the bridge answers only Tavrin's own top-level page" };
            assert.deepEqual(answers.all, [refused, refused]);
        });

        test('the program\'s frames still reach it through their parent', async () => {
            for (const id of ['leftFrame', 'rightFrame', 'settingsFrame']) {
                const version = await frame(driver, id).executeAsync(`
                    const done = arguments[arguments.length - 1];
                    window.parent.tavrin.appVersion().then(done, (error) => done('refused: ' + error));`);
                assert.equal(version, '3.1.0', id);
            }
        });
    });

    describe('an article navigates nothing', () => {
        const previewUrl = () => driver.executeScript(
            'return document.getElementById("rightFrame").contentWindow.location.href');

        test('links to the top window, a refresh and nested copies of the program are refused', async () => {
            const mainHandle = await driver.getWindowHandle();
            await setArticle(driver, [
                '# 导航',
                '',
                '<a id="to-blank" target="_top" href="about:blank">空白</a>',
                '<a id="to-page" target="_top" href="/markdown_preview.html">预览页</a>',
                '<a id="to-self" href="/index.html">本页</a>',
                '<meta http-equiv="refresh" content="0;url=/index.html">',
                '',
                '<meta http-equiv="refresh" content="0;url=/settings.html">',
                '',
                '<base href="https://example.com/">',
                '',
            ].join('\n'));
            await waitFor(() => frame(driver, 'rightFrame').execute(
                'return document.getElementById("to-blank") !== null'), 10000, 'the article in the preview');
            // A refresh planted past the page's own rendering meets the host's rule alone.
            await frame(driver, 'rightFrame').execute(`
                const meta = document.createElement('meta');
                meta.httpEquiv = 'refresh';
                meta.content = '0;url=/index.html';
                document.body.appendChild(meta);
                for (const id of ['to-blank', 'to-page', 'to-self']) document.getElementById(id).click();`);
            await new Promise((resolve) => setTimeout(resolve, 1500));
            assert.equal(await driver.getCurrentUrl(), `${origin}index.html`);
            assert.equal(await previewUrl(), `${origin}markdown_preview.html`);
            assert.equal(await frame(driver, 'rightFrame').execute('return document.querySelectorAll("iframe").length'), 0);
            assert.equal(await frame(driver, 'rightFrame').execute('return document.querySelectorAll("meta[http-equiv]").length'), 1);
            assert.deepEqual(await driver.getAllWindowHandles(), [mainHandle]);
            assert.equal(await call(driver, 'appVersion'), '3.1.0');
        });
    });

    test('images are downloaded only from the WeChat image host itself', async () => {
        await driver.executeScript('localStorage.setItem("wechatImageCdnPrefix", arguments[0])', cdn.url);
        const elsewhereHost = new URL(elsewhere.url).host;
        await setArticle(driver, [
            `![真](${cdn.url}/real.png)`,
            '',
            `![借名](${cdn.url}@${elsewhereHost}/userinfo.png)`,
            '',
            `![借名](${cdn.url.replace('http://', 'http://user:pw@')}/login.png)`,
            '',
        ].join('\n'));
        await waitFor(() => cdnRequests.includes('/real.png'), 10000, 'the real WeChat image to be downloaded');
        await new Promise((resolve) => setTimeout(resolve, 500));
        assert.deepEqual(elsewhereRequests, []);
        assert.deepEqual(cdnRequests, ['/real.png']);
        await driver.executeScript('localStorage.removeItem("wechatImageCdnPrefix")');
    });

    describe('the article is kept whatever its size', () => {
        test('a failure to keep it is said plainly', async () => {
            const blocker = path.join(app.dataDir, 'lastArticle.md');
            fs.rmSync(blocker, { force: true });
            fs.mkdirSync(blocker);
            try {
                await setArticle(driver, '写不进去的文章');
                const message = await waitFor(
                    () => app.messages().find((m) => m.title === '文章保存失败'), 5000, 'the failure message');
                assert.match(message.text, /lastArticle\.md/);
            } finally {
                fs.rmSync(blocker, { recursive: true });
            }
        });

        test('a 5 MB non-ASCII article closed right after typing survives a restart', async () => {
            // Made in the page, so that five megabytes do not cross WebDriver twice.
            // The bulk is a comment, which the preview passes through as it is: the
            // test is about keeping the text, not about rendering it.
            const make = `
                const line = '大文章的一行，含有中文、emoji 🚀 与 ümlaut。';
                let text = '# 长文\\n\\n<!--\\n';
                const long = line.repeat(40);
                for (let i = 0; text.length < 3000000; i += 1) text += i + long + '\\n';
                return text + '-->\\n\\n结尾。\\n';`;
            const digest = `
                let h = 0;
                for (let i = 0; i < text.length; i += 1) h = (h * 31 + text.charCodeAt(i)) | 0;
                return [text.length, h];`;
            const expected = await frame(driver, 'leftFrame').execute(`
                const text = (() => {${make}})();
                setTimeout(() => editor.setValue(text), 0);
                ${digest}`);
            assert.ok(expected[0] >= 3000000, JSON.stringify(expected));
            await waitFor(() => frame(driver, 'leftFrame').execute(
                'return editor.getValue().length === arguments[0]', expected[0]), 30000, 'the article in the editor');
            // Straight to the close button, as a writer would.
            await driver.executeScript('document.getElementById("titlebar-close").click()');
            const group = app.driverProcess.pid;
            await waitFor(() => {
                try {
                    return !fs.readdirSync('/proc').some((entry) => {
                        if (!/^\d+$/.test(entry)) return false;
                        try {
                            const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
                            const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
                            const [state, , pgrp] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
                            return name === 'tavrin' && state !== 'Z' && Number(pgrp) === group;
                        } catch {
                            return false;
                        }
                    });
                } catch {
                    return false;
                }
            }, 20000, 'the program to exit');
            assert.ok(fs.statSync(path.join(app.dataDir, 'lastArticle.md')).size > 5 << 20);
            await app.restart();
            driver = app.driver;
            const restored = await waitFor(() => frame(driver, 'leftFrame').execute(`
                if (typeof editor === 'undefined' || editor.getValue().length < 1000) return null;
                const text = editor.getValue();
                ${digest}`), 60000, 'the article in the editor');
            assert.deepEqual(restored, expected);
        });
    });
});
