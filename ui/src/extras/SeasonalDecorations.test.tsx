// @vitest-environment jsdom
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CatMascot } from "./CatMascot";
import { ChristmasLights } from "./ChristmasLights";
import { lightBulbs } from "./christmasLights";
import { decorClock } from "./decorClock";
import { bulbOpacity } from "./decorMotion";
import { NavDecorations, ToggleReindeer } from "./NavDecorations";
import { SeasonalDecorations } from "./SeasonalDecorations";
import { SessionFlight } from "./SessionFlight";
import { raiseSpooky } from "./spooky";

const HALLOWEEN = { halloween: true, christmas: false };
const CHRISTMAS = { halloween: false, christmas: true };
const NONE = { halloween: false, christmas: false };

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(Math, "random").mockReturnValue(0.5);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const all = (selector: string) => document.querySelectorAll(selector);

describe("SeasonalDecorations", () => {
  it("at Halloween sends bats across, hangs the spider and plays the video on each spooky event", () => {
    render(<SeasonalDecorations season={HALLOWEEN} reducedMotion={false} />);
    expect(all("img[src*='spider']")).toHaveLength(1);
    act(() => vi.advanceTimersByTime(9_000)); // the first bat at 6 + 0.5 × 6 s (a tick)
    const bat = document.querySelector<HTMLElement>("[data-bat]")!;
    const steps = [bat.style.transform];
    for (let i = 0; i < 3; i++) {
      act(() => vi.advanceTimersByTime(450)); // it moves on every half tick
      steps.push(bat.style.transform);
    }
    expect(new Set(steps).size).toBe(4);
    act(() => vi.advanceTimersByTime(7_200 - 3 * 450 - 1));
    expect(all("[data-bat]")).toHaveLength(1);
    act(() => vi.advanceTimersByTime(1)); // landed: the first half tick 7 s after take-off
    expect(all("[data-bat]")).toHaveLength(0);

    expect(all("video")).toHaveLength(0);
    act(() => raiseSpooky());
    const video = document.querySelector("video")!;
    expect(video.muted).toBe(true);
    expect(video.controls).toBe(false);
    fireEvent.ended(video);
    expect(all("video")).toHaveLength(0);
    act(() => raiseSpooky());
    fireEvent.error(document.querySelector("video")!);
    expect(all("video")).toHaveLength(0);
  });

  it("at Christmas lets 34 flakes fall, and nothing Halloween", () => {
    render(<SeasonalDecorations season={CHRISTMAS} reducedMotion={false} />);
    expect(all("[data-flake]")).toHaveLength(34);
    act(() => vi.advanceTimersByTime(60_000));
    act(() => raiseSpooky());
    expect(all("[data-bat], video, img")).toHaveLength(0);
  });

  it("with reduced motion shows no bats, spider, snow or video", () => {
    for (const season of [HALLOWEEN, CHRISTMAS]) {
      const { unmount } = render(<SeasonalDecorations season={season} reducedMotion />);
      act(() => vi.advanceTimersByTime(60_000));
      act(() => raiseSpooky());
      expect(all("[data-bat], [data-flake], video, img")).toHaveLength(0);
      unmount();
    }
  });
});

describe("ChristmasLights", () => {
  it("hangs one bulb per 40 px of header, twinkling on its own timing unless motion is reduced", () => {
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue({
      width: 460,
    } as DOMRect);
    const { unmount } = render(<ChristmasLights reducedMotion={false} />);
    const bulbs = all("[data-bulb]") as NodeListOf<SVGRectElement>;
    expect(bulbs).toHaveLength(11);
    expect(bulbs[1].getAttribute("fill")).toBe("#e8c074");
    // Bulb 0 starts its 3.2 s cycle fully lit and is dimmest halfway through it.
    expect(bulbs[0].getAttribute("opacity")).toBe("1");
    act(() => vi.advanceTimersByTime(1_800));
    expect(bulbs[0].getAttribute("opacity")).toBe(String(bulbOpacity(lightBulbs(460)[0], 1.8)));
    expect(Number(bulbs[0].getAttribute("opacity"))).toBeLessThan(0.5);
    unmount();
    render(<ChristmasLights reducedMotion />);
    act(() => vi.advanceTimersByTime(1_800));
    const still = [...all("[data-bulb]")].map((b) => b.getAttribute("opacity"));
    expect(still).toEqual(Array(11).fill("1"));
  });
});

describe("NavDecorations", () => {
  it("stands pumpkins at Halloween, snowman and reindeer at Christmas, nothing while hidden", () => {
    const { rerender } = render(
      <NavDecorations season={HALLOWEEN} hidden={false} narrow={false} reducedMotion={false} />,
    );
    expect(all("[data-pumpkins]")).toHaveLength(1);
    rerender(
      <NavDecorations season={CHRISTMAS} hidden={false} narrow={false} reducedMotion={false} />,
    );
    expect(all("[data-pumpkins]")).toHaveLength(0);
    expect(all("[data-sprite]")).toHaveLength(2);
    rerender(<NavDecorations season={CHRISTMAS} hidden narrow={false} reducedMotion={false} />);
    expect(all("[data-sprite]")).toHaveLength(0);
    rerender(<NavDecorations season={NONE} hidden={false} narrow={false} reducedMotion={false} />);
    expect(document.body.querySelector("[aria-hidden]")).toBeNull();
  });

  it("moves the reindeer to the hide toggle on narrow windows; still frames with reduced motion", () => {
    render(
      <>
        <NavDecorations season={CHRISTMAS} hidden={false} narrow reducedMotion />
        <ToggleReindeer christmas narrow reducedMotion />
      </>,
    );
    const sprites = [...all("[data-sprite]")] as HTMLElement[];
    expect(sprites.map((s) => s.dataset.sprite)).toEqual(["trovik-snowman", "trovik-reindeer"]);
    act(() => vi.advanceTimersByTime(30_000));
    expect(sprites.map((s) => s.style.backgroundPositionX)).toEqual(["", ""]);
  });
});

describe("with reduced motion", () => {
  it.each([
    ["Halloween", HALLOWEEN, "witch"],
    ["Christmas", CHRISTMAS, "santa"],
  ] as const)("nothing of the %s decorations moves or keeps a clock", (_, season, hat) => {
    const subscribe = vi.spyOn(decorClock, "subscribe");
    const { container } = render(
      <>
        <SeasonalDecorations season={season} reducedMotion />
        <ChristmasLights reducedMotion />
        <NavDecorations season={season} hidden={false} narrow={false} reducedMotion />
        <ToggleReindeer christmas={season.christmas} narrow reducedMotion />
        <CatMascot activeEntry="controller" targetX={60} hidden={false} reducedMotion hat={hat} />
      </>,
    );
    const before = container.innerHTML;
    act(() => vi.advanceTimersByTime(120_000));
    expect(container.innerHTML).toBe(before);
    expect(subscribe).not.toHaveBeenCalled();
  });
});

describe("SessionFlight", () => {
  it.each([
    [HALLOWEEN, "bat", 1_800],
    [CHRISTMAS, "gift", 1_600],
  ])("sends a %o flight out of the fire button when a session ends", (season, kind, ms) => {
    const { rerender } = render(
      <SessionFlight season={season} reducedMotion={false} sessionEnds={3} />,
    );
    expect(all("[data-flight]")).toHaveLength(0);
    rerender(<SessionFlight season={season} reducedMotion={false} sessionEnds={4} />);
    expect(document.querySelector("[data-flight]")?.getAttribute("data-flight")).toBe(kind);
    act(() => vi.advanceTimersByTime(ms - 1));
    expect(all("[data-flight]")).toHaveLength(1);
    act(() => vi.advanceTimersByTime(1));
    expect(all("[data-flight]")).toHaveLength(0);
  });

  it("lands each of two quick flights on its own timer", () => {
    const { rerender } = render(
      <SessionFlight season={CHRISTMAS} reducedMotion={false} sessionEnds={0} />,
    );
    rerender(<SessionFlight season={CHRISTMAS} reducedMotion={false} sessionEnds={1} />);
    act(() => vi.advanceTimersByTime(500));
    rerender(<SessionFlight season={CHRISTMAS} reducedMotion={false} sessionEnds={2} />);
    expect(all("[data-flight]")).toHaveLength(2);
    act(() => vi.advanceTimersByTime(1_100));
    expect(all("[data-flight]")).toHaveLength(1);
    act(() => vi.advanceTimersByTime(500));
    expect(all("[data-flight]")).toHaveLength(0);
  });

  it("sends nothing when the count stays or falls", () => {
    const { rerender } = render(
      <SessionFlight season={HALLOWEEN} reducedMotion={false} sessionEnds={4} />,
    );
    rerender(<SessionFlight season={HALLOWEEN} reducedMotion={false} sessionEnds={0} />);
    rerender(<SessionFlight season={HALLOWEEN} reducedMotion={false} sessionEnds={0} />);
    expect(all("[data-flight]")).toHaveLength(0);
  });

  it("sends nothing out of season or with reduced motion", () => {
    const { rerender } = render(
      <SessionFlight season={NONE} reducedMotion={false} sessionEnds={0} />,
    );
    rerender(<SessionFlight season={NONE} reducedMotion={false} sessionEnds={1} />);
    rerender(<SessionFlight season={HALLOWEEN} reducedMotion sessionEnds={2} />);
    expect(all("[data-flight]")).toHaveLength(0);
  });
});
