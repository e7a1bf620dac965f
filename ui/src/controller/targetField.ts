// The target field: what it shows and what typed text sends. While not focused, not being
// stepped and not within 400 ms of the end of a stepping, it follows the rig's target.
import {
  TARGET_MAX_F,
  TARGET_MIN_F,
  celsiusToFahrenheit,
  clamp,
  formatDisplay,
  type Unit,
} from "./temperature";

export const QUIET_AFTER_STEPPING_MS = 400;

const WHOLE = /^[+-]?\d+$/;
const DECIMAL = /^[+-]?(\d+([.,]\d*)?|[.,]\d+)$/;

// The number typed, in the display unit: whole in °F, decimal with "," or "." in °C.
export function fieldNumber(text: string, unit: Unit): number | null {
  const t = text.trim();
  if (!(unit === "F" ? WHOLE : DECIMAL).test(t)) return null;
  return Number(t.replace(",", "."));
}

// What leaving the field (or Enter) sends: whole °F within 300–650 (not the rig's own floor
// of 250), or null when the text is not a number.
export function targetToSend(text: string, unit: Unit): number | null {
  const n = fieldNumber(text, unit);
  if (n === null) return null;
  const tempF = unit === "F" ? n : celsiusToFahrenheit(n);
  return clamp(tempF, TARGET_MIN_F, TARGET_MAX_F);
}

// The rig's target as the field shows it; empty while none is known.
export function targetText(targetTemp: number, unit: Unit): string {
  return targetTemp === 0 ? "" : formatDisplay(targetTemp, unit);
}

// Whether the field follows the rig's target now, with a callback when that may change.
export class TargetFieldState {
  private focused = false;
  private stepping = false;
  private quiet: ReturnType<typeof setTimeout> | null = null;
  private onChange: () => void;

  constructor(onChange: () => void) {
    this.onChange = onChange;
  }

  get followsRecord(): boolean {
    return !this.focused && !this.stepping && this.quiet === null;
  }

  focus(): void {
    this.focused = true;
    this.onChange();
  }
  blur(): void {
    this.focused = false;
    this.onChange();
  }
  steppingStarted(): void {
    this.clearQuiet();
    this.stepping = true;
    this.onChange();
  }
  // Ended by release; heating ending a stepping leaves no quiet time either.
  steppingEnded(quietTime = true): void {
    this.stepping = false;
    this.clearQuiet();
    if (quietTime) {
      this.quiet = setTimeout(() => {
        this.quiet = null;
        this.onChange();
      }, QUIET_AFTER_STEPPING_MS);
    }
    this.onChange();
  }
  dispose(): void {
    this.clearQuiet();
  }

  private clearQuiet(): void {
    if (this.quiet !== null) clearTimeout(this.quiet);
    this.quiet = null;
  }
}
