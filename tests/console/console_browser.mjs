// The operator console in a real browser: Debian's chromium, headless,
// driven by playwright-core (from the console's lockfile; it never fetches a
// browser of its own). Starts its own tesra-server on 127.0.0.1 with a fresh
// database, plays a test client against its API, then signs in, creates an
// event, finds the player, reads the telemetry chart and saves a screenshot
// of every page.
//
//   node console_browser.mjs --server BIN --modules NODE_MODULES --out DIR
//
// Exits 77 (skipped) when chromium is not installed.

import {execFileSync, spawn} from "node:child_process";
import {createRequire} from "node:module";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const SKIP = 77;
const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, a, i, all) =>
  a.startsWith("--") ? [...pairs, [a.slice(2), all[i + 1]]] : pairs, []));

function onPath(name) {
  for (const dir of (process.env.PATH || "").split(":")) {
    const file = path.join(dir, name);
    try { fs.accessSync(file, fs.constants.X_OK); return file; } catch { /* next */ }
  }
  return null;
}

const chromiumBinary = onPath("chromium") || onPath("chromium-browser");
if (!chromiumBinary) {
  console.log("SKIPPED: chromium is not installed (scripts/deps.sh installs Debian's chromium)");
  process.exit(SKIP);
}
const {chromium} = createRequire(path.resolve(args.modules, "noop.js"))("playwright-core");

const out = args.out;
fs.mkdirSync(out, {recursive: true});
const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tesra-console-"));
const db = path.join(dir, "server.sqlite");
const portFile = path.join(dir, "port");

const token = execFileSync(args.server, ["admin", "--db", db, "token"], {encoding: "utf8"}).trim();
const server = spawn(args.server, ["--db", db, "--listen", "127.0.0.1:0", "--port-file", portFile, "--quiet"],
  {stdio: ["ignore", "inherit", "inherit"]});
let browser = null;

async function until(what, check, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise(r => setTimeout(r, 50));
  }
}

async function main() {
  const port = await until("the server's port", () => fs.existsSync(portFile) && fs.readFileSync(portFile, "utf8").trim());
  const base = "http://127.0.0.1:" + port;
  const put = async (target, body) => {
    const r = await fetch(base + target, {method: "PUT", body: JSON.stringify(body)});
    const text = await r.text();
    assert.equal(r.status, 200, target + ": " + text);
    return JSON.parse(text);
  };

  // Without a session nothing of the console answers.
  assert.equal((await fetch(base + "/console/api/events")).status, 401);
  assert.equal((await fetch(base + "/console/static/console.js")).status, 401);
  const page0 = await fetch(base + "/console/player", {redirect: "manual"});
  assert.equal(page0.status, 303);
  assert.equal(page0.headers.get("location"), "/console/signin");

  // A test client: an account whose name is markup, and telemetry of it and
  // two more devices over the last three days (levels begun and completed,
  // one crash).
  const device = "BrowserTestDevice01", account = "cccccccccccccccccccccA", pid = "pppppppppppppppppppppQ";
  const name = "<img src=x onerror=alert(1)>Mallory";
  const q = `deviceid=${device}&accountid=${account}`;
  await put(`/api/clientdata/resolve?${q}`, {});
  await put(`/api/clientdata/syncdoc?${q}`, {op: "update",
    doc: {_pid: pid, eventUserName: name, "funds.gold": 210, "progression.level": 3}});
  const now = Math.floor(Date.now() / 1000);
  const rec = (who, msg, at, fields) => ({msg, method: "event", app: "client",
    meta: {"@device_id": who.device, "@account_id": who.account, "@timestamp": at, ...fields}});
  // Three players further and further along, over three days.
  const players = [{device, account, reach: 8}, {device: "BrowserTestDevice02", account: "", reach: 5},
                   {device: "BrowserTestDevice03", account: "", reach: 2}];
  const records = [];
  for (const who of players) {
    for (let level = 0; level < who.reach; ++level) {
      const at = now - (2 - Math.floor(level / 3)) * 86400 - 3000 + level * 200;
      const board = `b-${level}`;
      records.push(rec(who, "BoardInit", at, {LevelID: level, BoardID: board, Playlist: "Campaign"}));
      records.push(rec(who, "LevelComplete", at + 40 + level * 10 + who.reach, {BoardID: board, GuessCount: 5}));
    }
  }
  records.push(rec(players[0], "CrashReport", now - 600, {Kind: "signal", Signal: 11, Reason: "SIGSEGV", Version: 7,
    Stack: ["#0 0x55d1 BoardMgr::CheckForCompletion", "#1 0x55d2 Tile::Reveal", "#2 0x55d3 main"]}));
  for (const who of players) {  // one chunk per device, as devices upload
    const mine = records.filter(r => r.meta["@device_id"] === who.device);
    const log = await fetch(base + "/log", {method: "POST", body: JSON.stringify(mine)});
    assert.equal(log.status, 200, await log.text());
  }

  const flags = ["--headless", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--no-first-run"];
  const root = process.getuid && process.getuid() === 0;
  browser = await chromium.launch({executablePath: chromiumBinary, headless: true, chromiumSandbox: !root,
                                   args: root ? [...flags, "--no-sandbox"] : flags});
  const context = await browser.newContext({viewport: {width: 1200, height: 900}});
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", e => errors.push(e.message));
  page.on("dialog", d => { errors.push("dialog: " + d.message()); d.accept(); });
  const shot = async file => page.screenshot({path: path.join(out, file), fullPage: true});

  // Sign in (a wrong token first).
  await page.goto(base + "/console/events");
  assert.equal(new URL(page.url()).pathname, "/console/signin");
  await page.fill("input[name=token]", "wrong");
  await Promise.all([page.waitForURL(/failed=1/), page.click("button[type=submit]")]);
  assert.match(await page.textContent(".message"), /not the operator token/);
  await page.fill("input[name=token]", token);
  await shot("signin.png");
  await Promise.all([page.waitForURL(base + "/console/events"), page.click("button[type=submit]")]);

  // Create an event through the form; the client scores in it.
  await page.fill("#define [name=eid]", "winter-cup");
  await page.fill("#define [name=duration]", "3d");
  await page.fill("#define [name=bracket_size]", "20");
  await page.selectOption("#define [name=puzzle_type]", "Campaign");
  await page.fill("#define [name=prizes]", "0:gold=500\n1:random_tip=3");
  await page.click("#define button[type=submit]");
  await page.waitForSelector('section[data-eid="winter-cup"] .pill.running');
  await put(`/api/lbevents/score?accountid=${account}&eventid=winter-cup`, {iteration: 0, delta: 42});
  await page.reload();
  const boardText = await page.textContent('section[data-eid="winter-cup"] .boards');
  assert.ok(boardText.includes(name) && boardText.includes("42"), boardText);
  await shot("events.png");

  // Versions and an asset.
  await page.click("nav a[href='/console/content']");
  await page.fill("#setversions [name=min]", "3");
  await page.fill("#setversions [name=current]", "7");
  await page.click("#setversions button[type=submit]");
  await page.waitForSelector("#versions table");
  await page.fill("#editasset [name=name]", "tournament.json");
  await page.fill("#editasset [name=content]", '{"rounds": 3, "theme": "winter"}');
  await page.click("#editasset button[type=submit]");
  await page.waitForSelector("#assets table");
  assert.match(await page.textContent("#hash"), /hash [0-9a-f]{32}/);
  await shot("content.png");

  // The player: found by account id, the name shown as text.
  await page.click("nav a[href='/console/player']");
  await page.fill("#find [name=q]", account);
  await page.click("#find button[type=submit]");
  await page.waitForSelector("#player .grant");
  assert.ok((await page.textContent("#player")).includes(name));
  assert.equal(await page.locator("#player img").count(), 0, "a player's name became markup");
  await page.selectOption(".grant [name=fund]", "gold");
  await page.fill(".grant [name=amount]", "250");
  await page.fill(".grant [name=reason]", "support ticket 1234");
  await page.click(".grant button[type=submit]");
  await page.locator("#player td", {hasText: "operator: support ticket 1234"}).waitFor();
  await shot("player.png");

  // Telemetry: the chart of completed levels has its line drawn.
  await page.click("nav a[href='/console/telemetry']");
  await page.waitForSelector("#completed canvas");
  const drawn = await page.evaluate(() => {
    const canvas = document.querySelector("#completed canvas");
    const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let sky = 0;
    for (let i = 0; i < pixels.length; i += 4)
      if (Math.abs(pixels[i] - 79) < 12 && Math.abs(pixels[i + 1] - 168) < 12 && Math.abs(pixels[i + 2] - 247) < 12) ++sky;
    return sky;
  });
  assert.ok(drawn > 50, "the levels chart drew " + drawn + " pixels of its line");
  const level = n => page.$$eval(`#levels tbody tr:nth-child(${n}) td`, tds => tds.slice(0, 3).map(t => t.textContent));
  assert.deepEqual(await level(1), ["1", "3", "3"]);  // level 1: three players reached it, three timed
  assert.deepEqual(await level(3), ["3", "2", "2"]);
  assert.deepEqual(await level(6), ["6", "1", "1"]);  // only the first player
  assert.deepEqual(await level(9), ["9", "0", "0"]);
  assert.ok((await page.textContent("#crashes")).includes("BoardMgr::CheckForCompletion"));
  await shot("telemetry.png");

  // A phone's width.
  await page.setViewportSize({width: 390, height: 844});
  await page.goto(base + "/console/events");
  await page.waitForSelector('section[data-eid="winter-cup"]');
  await shot("events-phone.png");

  assert.deepEqual(errors, []);
  console.log("console pages checked; screenshots in " + out);
}

try {
  await main();
} catch (e) {
  console.error(e);
  process.exitCode = 1;
} finally {
  if (browser) await browser.close();
  server.kill("SIGTERM");
  await new Promise(r => server.exitCode !== null ? r() : server.on("exit", r));
  fs.rmSync(dir, {recursive: true, force: true});
}
