// The controller screen in the real window against rig-sim, driven as a person would.
// Phase "current" (a firmware with quick adjust): a profile change, a typed target, holding
// "+", Fire with quick adjust, "+10" and Stop, cleaning assist counting down to its stop, a
// hold-time slider drag, the Stats tiles, and the Share profiles dialog exporting a code and
// importing it into slots 1 and 5; rig-sim's log shows the frames each one sends.
// Phase "old" (a firmware from before quick adjust): the Halloween connect screen, "−" and
// "+" hidden while heating with their space kept, the Christmas gift out of the fire button
// when the session ends, and the hidden navigation bar.
// Screenshots of the idle and heating controller in every layout mode of the shell.
// Usage: node e2e/controller.e2e.mjs <debugging port> <artifacts> <rig-sim log> [current|old]
import { join } from "node:path";
import {
  appPage,
  attach,
  byRole,
  check,
  clickButton,
  chooserRow,
  connectReady,
  hasText,
  LAYOUTS,
  layoutScreenshots,
  LIMIT,
  overlayGone,
  pause,
  receivedFrames,
  simLogLength,
  until,
} from "./window.mjs";

const [port, artifacts, simLog, phase = "current"] = process.argv.slice(2);
const shot = (page, name) => page.screenshot({ path: join(artifacts, `${name}.png`) });
const framesOf = (opcode, from) =>
  receivedFrames(simLog, from)
    .filter((f) => f[0] === opcode)
    .map((f) => f.map((h) => Number.parseInt(h, 16)));
const word = (f, at) => (f[at] << 8) + f[at + 1];
const B9 = { profile: 3, heat: 10, offset: 14 };

// One window size per layout mode of the shell (wide, grid, row, narrow136, narrow108,
// portrait).
// A screenshot per layout mode; each checks that the page does not scroll sideways and that
// no control of the controller sticks out of its region.
async function layoutShots(page, name) {
  for (const [mode, width, height] of LAYOUTS) {
    await page.setViewport({ width, height });
    await pause(300);
    const fit = await page.evaluate(() => {
      const sideways = document.scrollingElement.scrollWidth > window.innerWidth;
      const outside = [];
      for (const region of document.querySelectorAll("main [data-region]")) {
        const r = region.getBoundingClientRect();
        for (const el of region.querySelectorAll("button, input, p, span")) {
          const b = el.getBoundingClientRect();
          if (b.width === 0) continue;
          if (b.left < r.left - 0.5 || b.right > r.right + 0.5)
            outside.push(el.getAttribute("aria-label") || el.textContent);
        }
      }
      return { sideways, outside };
    });
    check(!fit.sideways, `${name} ${mode} ${width}×${height}: no sideways scrolling`);
    check(
      fit.outside.length === 0,
      `${name} ${mode}: every control inside its region (${fit.outside.join(", ")})`,
    );
    await shot(page, `controller-${name}-${mode}`);
  }
  await page.setViewport(null);
  await pause(300);
}

async function profileAndTarget(page) {
  // Profile 3: a control frame naming it.
  let from = simLogLength(simLog);
  await clickButton(page, "3");
  await until("a B9 for profile 3", async () =>
    framesOf("B9", from).some((f) => f[B9.profile] === 3),
  );
  check(true, "pressing profile 3 sends a control frame for profile 3");

  // A typed target goes out as a B3 temperature frame with that value (°F, big-endian).
  const target = await page.waitForSelector("#target-field", { timeout: LIMIT });
  from = simLogLength(simLog);
  await target.click({ clickCount: 3 });
  await target.type("455");
  await page.keyboard.press("Enter");
  const b3 = await until("the B3 target frame", async () => framesOf("B3", from)[0]);
  check(word(b3, 3) === 455, `a typed 455 °F reaches the rig as a B3 (${b3})`);

  // Holding "+" for 2 s steps the target; at most one frame per 80 ms goes out.
  await pause(600);
  from = simLogLength(simLog);
  const plus = await byRole(page, "button", "Raise target");
  const box = await plus.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await pause(2000);
  await page.mouse.up();
  await pause(600);
  const held = framesOf("B3", from).length;
  check(held > 3 && held <= 2000 / 80 + 2, `holding "+" 2 s sent ${held} target frames`);
}

const targetLabel = (page) => page.$eval('label[for="target-field"]', (el) => el.textContent);

// Fire, quick adjust while heating, "+10", the heating screenshots, then Stop. The session
// heats rig-sim's chamber well past 200 °F, which the cleaning assist then finds at once.
async function session(page) {
  let from = simLogLength(simLog);
  await clickButton(page, "Fire");
  await until("the heat flag", async () => framesOf("B9", from).some((f) => f[B9.heat] === 0xaa));
  check(true, "Fire sends the heat flag");
  await byRole(page, "button", "+10");
  check(true, "+10 is offered while heating");

  from = simLogLength(simLog);
  await clickButton(page, "Raise this session 5°F");
  await until("a B9 with offset +5", async () =>
    framesOf("B9", from).some((f) => f[B9.offset] === 5),
  );
  await until('"Target +5°F"', async () => (await targetLabel(page)) === "Target +5°F");
  check(true, 'quick adjust "+" sends offset +5 and the label reads "Target +5°F"');
  from = simLogLength(simLog);
  await clickButton(page, "Lower this session 5°F");
  await clickButton(page, "Lower this session 5°F");
  await until("a B9 with offset −5", async () =>
    framesOf("B9", from).some((f) => f[B9.offset] === 0xfb),
  );
  await until('"Target −5°F"', async () => (await targetLabel(page)) === "Target −5°F");
  check(true, 'quick adjust "−" twice sends offset −5; the label reads "Target −5°F"');

  await layoutShots(page, "heating");
  await until("a chamber at 200 °F or more", async () => {
    const t = await page.$eval('[data-testid="temperature"]', (el) => el.textContent);
    return Number.parseInt(t, 10) >= 200;
  });
  from = simLogLength(simLog);
  await clickButton(page, "Stop");
  await until("the heat flag cleared", async () =>
    framesOf("B9", from).some((f) => f[B9.heat] === 0x00),
  );
  check(true, "Stop clears the heat flag");
}

// The status line of the cleaning dialog: the seconds left, or null while it waits. The
// dialog is found by its title: the settings sheet beneath it has status lines of its own.
const cleaningSeconds = (page) =>
  page.$$eval('[role="dialog"]', (dialogs) => {
    const dialog = dialogs.find(
      (d) =>
        document.getElementById(d.getAttribute("aria-labelledby") ?? "")?.textContent ===
        "Cleaning assist",
    );
    const n = Number.parseInt(
      dialog?.querySelector('[role="status"] strong')?.textContent ?? "",
      10,
    );
    return Number.isNaN(n) ? null : n;
  });

// Cleaning assist from the Settings sheet: start frame, the 30 s countdown once the chamber
// is at 200 °F (it still is from the session), then the stop frame and the idle buttons.
async function cleaning(page) {
  await clickButton(page, "Settings");
  await byRole(page, "button", "Close settings");
  await pause(500); // the bottom sheet slides up for 0.24 s
  const from = simLogLength(simLog);
  await clickButton(page, "Open");
  await byRole(page, "dialog", "Cleaning assist");
  await clickButton(page, "Start");
  await until("the C6 start", async () => framesOf("C6", from).some((f) => f[2] === 0xaa));
  check(true, "cleaning assist starts the rig's cleaning");
  const first = await until("the countdown", () => cleaningSeconds(page));
  check(first >= 28 && first <= 30, `the countdown starts at 30 (${first} seen)`);
  await shot(page, "cleaning-dialog");
  await pause(2500);
  const later = await cleaningSeconds(page);
  check(later < first && later >= first - 3, `it counts down a second at a time (${later})`);
  check(!framesOf("C6", from).some((f) => f[2] === 0x00), "no stop frame while the countdown runs");
  const end = Date.now() + 35_000;
  while (!framesOf("C6", from).some((f) => f[2] === 0x00)) {
    if (Date.now() > end) throw new Error("e2e: no C6 stop within 35 s");
    await pause(250);
  }
  check(true, "at 0 the assist sends the stop frame");
  await byRole(page, "button", "Start");
  check(true, "the dialog returns to its idle buttons");

  // Started again, the red "Cancel" stops the assist and closes the dialog.
  const again = simLogLength(simLog);
  await clickButton(page, "Start");
  const cancel = await byRole(page, "button", "Cancel");
  const red = await cancel.evaluate((el) => getComputedStyle(el).backgroundColor);
  check(red === "rgb(220, 38, 38)", `"Cancel" is red (${red})`);
  await layoutScreenshots(page, artifacts, "cleaning-running");
  await clickButton(page, "Cancel");
  await until("the C6 stop", async () => framesOf("C6", again).some((f) => f[2] === 0x00));
  await page.waitForSelector('::-p-aria([name="Cleaning assist"][role="dialog"])', {
    hidden: true,
    timeout: LIMIT,
  });
  check(true, '"Cancel" stops the assist and closes the dialog');
  // Counted as a finished heating (when the rig reported it heating before the stop), that
  // was the third, which brings the one-time support prompt 1.5 s later; answer it if so.
  const prompt = '::-p-aria([name="support tollivar?"][role="dialog"])';
  const prompted = await page.waitForSelector(prompt, { timeout: 5000 }).then(
    () => true,
    () => false,
  );
  if (prompted) await clickButton(page, "no i hate tollivar");
  await page.waitForSelector('::-p-aria([name="support tollivar?"][role="dialog"])', {
    hidden: true,
    timeout: LIMIT,
  });
  await page.keyboard.press("Escape");
  await page.waitForSelector('::-p-aria([name="Close settings"][role="button"])', {
    hidden: true,
    timeout: LIMIT,
  });
}

async function holdSlider(page) {
  // A hold-time slider drag: one B7, 400 ms after the last move.
  await pause(800);
  const slider = await byRole(page, "slider", "Hold time");
  const s = await slider.boundingBox();
  const from = simLogLength(simLog);
  await page.mouse.move(s.x + 4, s.y + s.height / 2);
  await page.mouse.down();
  for (let i = 1; i <= 8; i++) await page.mouse.move(s.x + (s.width * i) / 10, s.y + 4);
  await page.mouse.up();
  await pause(200);
  check(framesOf("B7", from).length === 0, "no B7 within 400 ms of the last move");
  await pause(800);
  check(framesOf("B7", from).length === 1, "one B7 after the slider came to rest");
}

// The Stats sheet's tiles from rig-sim's statistics reports.
async function stats(page) {
  await clickButton(page, "Stats");
  await byRole(page, "button", "Close stats");
  await pause(500);
  const tiles = await page.$$eval("dl > div", (divs) =>
    Object.fromEntries(
      divs.map((d) => [d.querySelector("dt").textContent, d.querySelector("dd").textContent]),
    ),
  );
  const want = {
    "Favorite temp": "480°F",
    "Most in a day": "9",
    "Charge cycles": "14",
    "Favorite profile": "Steady",
    "Favorite hold": "30s",
  };
  for (const [label, value] of Object.entries(want))
    check(tiles[label] === value, `Stats: "${label}" reads ${value} (${tiles[label]})`);
  check(Number(tiles["Total cycles"]) >= 128, `Stats: "Total cycles" (${tiles["Total cycles"]})`);
  check(
    /^\d+h \d+m \d+s$/.test(tiles["Total time"]),
    `Stats: "Total time" (${tiles["Total time"]})`,
  );
  await shot(page, "stats-sheet");
  await page.keyboard.press("Escape");
}

// Share profiles: export a code of all five, import its P3 into slot 1 and its P5 into 5.
async function share(page) {
  await clickButton(page, "Share profiles");
  await byRole(page, "dialog", "Share profiles");
  const rows = await page.$$eval('[role="dialog"] label', (ls) => ls.map((l) => l.textContent));
  const p3 = rows.find((r) => r.startsWith("P3 "));
  const p3Temp = Number.parseInt(p3.slice(3), 10);
  await clickButton(page, "Generate code");
  const field = await byRole(page, "textbox", "Share code");
  const code = await until("the code", () => field.evaluate((el) => el.value));
  check(code.length > 10, `export gives a code (${code})`);

  await (await byRole(page, "tab", "Import")).click();
  const paste = await byRole(page, "textbox", "Paste code here");
  await paste.click();
  await page.keyboard.sendCharacter(code);
  await clickButton(page, "Preview");
  await hasText(page, "Profiles found:");
  // Only P3 (into slot 1) and P5 stay ticked.
  for (const slot of [1, 2, 4]) {
    const box = await page.waitForSelector(
      `::-p-xpath(//label[starts-with(normalize-space(.), "P${slot} ")]/input)`,
      { timeout: LIMIT },
    );
    await box.click();
  }
  const p3Target = await page.waitForSelector(
    `::-p-xpath(//label[starts-with(normalize-space(.), "P3 ")]/following-sibling::label/select)`,
    { timeout: LIMIT },
  );
  await p3Target.select("1");
  await shot(page, "share-import-preview");
  const from = simLogLength(simLog);
  await clickButton(page, "Import");
  await page.waitForFunction(
    () => document.querySelector('[role="dialog"] [role="status"]')?.textContent === "Done",
    { timeout: 30_000 },
  );
  check(true, 'the import ends with "Done"');
  const b3 = framesOf("B3", from);
  const slot1 = b3.find((f) => f[2] === 1);
  check(slot1 && word(slot1, 3) === p3Temp, `slot 1 gets P3's ${p3Temp} °F as a B3`);
  check(
    b3.some((f) => f[2] === 5) && framesOf("B5", from).some((f) => f[2] === 5),
    "slot 5 gets its temperature and mode frames",
  );
  check(
    framesOf("B7", from).some((f) => f[2] === 1) && framesOf("B7", from).some((f) => f[2] === 5),
    "both slots get their hold time",
  );
  check(
    framesOf("BA", from).some((f) => f[2] === 5) && framesOf("BB", from).some((f) => f[2] === 5),
    "P5's curve goes to slot 5 as its two curve frames",
  );
  check(!b3.some((f) => [2, 3, 4].includes(f[2])), "slots 2, 3 and 4 are left alone");
  await shot(page, "share-import-done");

  // A new preview starts a new import, and "Import" writes what was previewed even after
  // the field changed: only P2 of the code, to its own slot.
  await paste.click({ clickCount: 3 });
  await page.keyboard.sendCharacter(code);
  await clickButton(page, "Preview");
  await byRole(page, "button", "Import");
  check(true, 'a new preview offers "Import" again');
  for (const slot of [1, 3, 4, 5]) {
    const box = await page.waitForSelector(
      `::-p-xpath(//label[starts-with(normalize-space(.), "P${slot} ")]/input)`,
      { timeout: LIMIT },
    );
    await box.click();
  }
  await paste.click({ clickCount: 3 });
  await page.keyboard.sendCharacter("not a code");
  const again = simLogLength(simLog);
  await clickButton(page, "Import");
  await page.waitForFunction(
    () => document.querySelector('[role="dialog"] [role="status"]')?.textContent === "Done",
    { timeout: 30_000 },
  );
  const p2 = framesOf("B3", again);
  check(
    p2.length > 0 && p2.every((f) => f[2] === 2),
    "the second import writes the previewed code's P2 to slot 2",
  );
  await layoutScreenshots(page, artifacts, "share-reimport-done");
  await clickButton(page, "Close");
}

async function currentFirmware(page) {
  await connectReady(page, "Trovik E2E");
  await profileAndTarget(page);
  await session(page);
  await cleaning(page);
  await holdSlider(page);
  await layoutShots(page, "idle");
  await stats(page);
  await share(page);
}

// The connect screen at Halloween (the page's `season` query member forces it), then the
// old firmware's hidden "−" and "+" while heating.
async function oldFirmware(page) {
  const base = page.url().split("?")[0];
  await page.goto(`${base}?season=halloween`);
  await hasText(page, "Summon your Switch");
  check(true, 'at Halloween the connect screen reads "Summon your Switch"');
  for (const [mode, width, height] of [LAYOUTS[0], LAYOUTS[4], LAYOUTS[5]]) {
    await page.setViewport({ width, height });
    await pause(400);
    await shot(page, `connect-halloween-${mode}`);
  }
  await page.setViewport(null);
  await clickButton(page, "Switch 2");
  await chooserRow(page, "Trovik E2E");
  await shot(page, "connect-halloween-chooser");
  await (await chooserRow(page, "Trovik E2E")).click();
  await page.waitForSelector('[data-testid="temperature"]', { timeout: LIMIT });
  await overlayGone(page);
  // Christmas from here on: a session's end sends a gift out of the fire button.
  await page.goto(`${base}?season=christmas`);
  await page.waitForSelector('[data-testid="temperature"]', { timeout: LIMIT });

  const spot = (name) =>
    page.$eval(`[aria-label="${name}"]`, (el) => {
      const r = el.getBoundingClientRect();
      return {
        x: Math.round(r.x),
        width: Math.round(r.width),
        visible: getComputedStyle(el).visibility === "visible",
        focusable: el.tabIndex >= 0,
      };
    });
  const fieldX = () =>
    page.$eval("#target-field", (el) => Math.round(el.getBoundingClientRect().x));
  const idleField = await fieldX();
  const idlePlus = await spot("Raise target");
  check(idlePlus.visible, '"+" shows while not heating');
  const from = simLogLength(simLog);
  await clickButton(page, "Fire");
  await until("the heat flag", async () => framesOf("B9", from).some((f) => f[B9.heat] === 0xaa));
  await byRole(page, "button", "Stop");
  const heatingPlus = await spot("Raise target");
  const heatingMinus = await spot("Lower target");
  check(
    !heatingPlus.visible && !heatingMinus.visible,
    'while heating without quick adjust "−" and "+" are hidden',
  );
  check(!heatingPlus.focusable && !heatingMinus.focusable, "the hidden buttons take no focus");
  check(
    heatingPlus.width === idlePlus.width && heatingPlus.x === idlePlus.x,
    `"+" keeps its place (${idlePlus.x}/${idlePlus.width} → ${heatingPlus.x}/${heatingPlus.width})`,
  );
  check((await fieldX()) === idleField, "the target field does not move");
  const names = await page.$$eval("button", (bs) => bs.map((b) => b.getAttribute("aria-label")));
  check(!names.includes("Raise this session 5°F"), "no quick-adjust button on firmware without it");
  await shot(page, "controller-heating-old-firmware");
  await clickButton(page, "Stop");
  await page.waitForSelector('[data-region="right"] [data-flight="gift"]', { timeout: LIMIT });
  await pause(500);
  await shot(page, "fire-button-gift");
  const gifts = await page.$$eval("[data-flight]", (els) => els.length);
  check(gifts === 1, `the session's end sends one gift up out of the fire button (${gifts})`);
  await page.waitForSelector('[data-flight="gift"]', { hidden: true, timeout: LIMIT });
  check(true, "the gift is gone after its flight");

  // The navigation bar hidden: nothing of it but its toggle stays at the bottom edge.
  await clickButton(page, "Hide the navigation bar");
  await byRole(page, "button", "Show the navigation bar");
  await pause(500); // the bar slides out for 0.22 s
  for (const [mode, width, height] of [LAYOUTS[0], LAYOUTS[4]]) {
    await page.setViewport({ width, height });
    await pause(300);
    const barTop = await page.$eval(
      'nav[aria-label="Main navigation"] > div',
      (bar) => bar.getBoundingClientRect().top - window.innerHeight,
    );
    check(barTop >= -0.5, `${mode}: the hidden bar lies wholly below the window (${barTop})`);
    await shot(page, `controller-nav-hidden-${mode}`);
  }
  await page.setViewport(null);
  await clickButton(page, "Show the navigation bar");
}

const browser = await attach(port);
try {
  const page = await appPage(browser);
  if (phase === "old") await oldFirmware(page);
  else await currentFirmware(page);
} finally {
  await browser.disconnect();
}
