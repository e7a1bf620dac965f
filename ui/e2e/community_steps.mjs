// Two people side by side in the Social view, for the community end-to-end tests: each
// program connects its own rig, turns Social on (a new account each), says "Yes" to "Is this
// your rig?" so the rig and its profiles go up, and opens the Social view again. Later steps
// (friends, boards) start from the pages this returns.
import {
  LIMIT,
  byRole,
  check,
  clickButton,
  connectRig,
  hasText,
  overlayGone,
  press,
  until,
} from "./window.mjs";

// The backend's rows as its owner (the service role) sees them.
export function ownerRows(backendUrl, serviceKey) {
  return async (table, query) => {
    const response = await fetch(`${backendUrl}/rest/v1/${table}?${query}`, {
      headers: { apikey: serviceKey, Authorization: `Bearer ${serviceKey}` },
    });
    if (!response.ok)
      throw new Error(`e2e: the backend's owner reads ${table}: ${response.status}`);
    return response.json();
  };
}

export const bodyText = (page) => page.evaluate(() => document.body.innerText);

// Text as written, whatever the style's letter case (section titles show in capitals).
export const hasContent = (page, text) =>
  page.waitForFunction((t) => document.body.textContent.includes(t), { timeout: LIMIT }, text);

// The Social view's "Profile" tab, then one of its sections. The "Friends" section's name
// carries its badge, so sections are found by the start of their text.
export async function openSection(page, section) {
  await clickButton(page, "Social");
  await press(await byRole(page, "tab", "Profile"));
  const tab = await until(`the ${section} section`, () =>
    page
      .evaluateHandle(
        (s) =>
          [...document.querySelectorAll('[role="tablist"] [role="tab"]')].find((t) =>
            t.textContent.startsWith(s),
          ) ?? null,
        section,
      )
      .then((h) => (h.asElement() ? h : null)),
  );
  await press(tab);
}

// One program: its rig connected, Social on with a new account, its rig registered. Resolves
// the account's user id.
async function signUpWithRig(page, rigName, rows) {
  await connectRig(page, rigName);
  await overlayGone(page);
  const before = new Set((await rows("profiles", "select=id")).map((r) => r.id));
  await clickButton(page, "Social");
  await clickButton(page, "Turn on Social");
  await hasText(page, "Save this code");
  await clickButton(page, "I've saved it");
  const me = await until(`${rigName}'s account`, async () =>
    (await rows("profiles", "select=id")).map((r) => r.id).find((id) => !before.has(id)),
  );
  await clickButton(page, "Back to controller");
  await byRole(page, "dialog", "Is this your rig?");
  await clickButton(page, "Yes");
  await until(`${rigName} registered with its profiles`, async () => {
    const rigs = await rows("devices", `select=share_code&user_id=eq.${me}`);
    return rigs[0]?.share_code ? rigs[0] : null;
  });
  check(true, `${rigName}'s owner has an account and the rig's profiles went up`);
  return me;
}

// Both programs signed up one after the other (the profile rows tell them apart), each with
// its rig registered. Resolves {a, b, userA, userB}.
export async function twoPeopleWithRigs(a, b, rows) {
  const userA = await signUpWithRig(a, "Trovik E2E", rows);
  const userB = await signUpWithRig(b, "Trovik E2E B", rows);
  return { a, b, userA, userB };
}
