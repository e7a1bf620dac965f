import { describe, expect, it } from "vitest";
import type { HomeAssistantState } from "../contract/homeAssistant";
import {
  applyArgs,
  draftFrom,
  passwordNote,
  statusText,
  switchedOffArgs,
} from "./homeAssistantForm";

const SAVED: HomeAssistantState = {
  enabled: true,
  host: "192.168.1.20",
  port: 1883,
  user: "ha",
  passwordSaved: true,
  status: { state: "connected", error: null },
};

describe("the Save", () => {
  it.each([
    ["keeps the saved password when none is typed", "", false, null],
    ["removes it when cleared", "", true, ""],
    ["replaces it with a typed one, cleared or not", "new", true, "new"],
  ])("%s", (_, password, clearPassword, sent) => {
    const draft = { ...draftFrom(SAVED), host: " broker.lan ", port: "8883" };
    expect(applyArgs({ ...draft, password, clearPassword })).toEqual({
      enabled: true,
      host: "broker.lan",
      port: 8883,
      user: "ha",
      password: sent,
    });
  });

  it("switching off keeps what is stored", () => {
    expect(switchedOffArgs(SAVED)).toEqual({
      enabled: false,
      host: "192.168.1.20",
      port: 1883,
      user: "ha",
      password: null,
    });
  });
});

describe("the texts", () => {
  it.each([
    [true, "", false, "A password is saved. Type a new one to replace it."],
    [true, "", true, "The saved password is removed on Save."],
    [true, "x", false, "Replaces the saved password on Save."],
    [false, "", false, "No password saved."],
    [false, "x", false, "Saved on Save."],
  ])("password saved %s, typed %j, cleared %s", (passwordSaved, password, clearPassword, note) => {
    const saved = { ...SAVED, passwordSaved };
    expect(passwordNote({ ...draftFrom(saved), password, clearPassword }, saved)).toBe(note);
  });

  it.each([
    [true, "connecting", null, "Connecting…"],
    [true, "connected", null, "Connected"],
    [
      true,
      "failed",
      "The broker refused the user name or password.",
      "The broker refused the user name or password.",
    ],
    [true, "failed", null, "Couldn't connect to the broker."],
    [false, "off", null, null],
    [false, "connected", null, null],
  ] as const)("on %s, %s: %j", (enabled, state, error, text) => {
    expect(statusText({ ...SAVED, enabled, status: { state, error } })).toBe(text);
  });
});
