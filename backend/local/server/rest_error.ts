// Errors of the REST layer in the hosted shape {code, details, hint, message}, and the HTTP
// status the hosted REST layer gives each PostgreSQL error class.
export class RestError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
    readonly details: string | null = null,
    readonly hint: string | null = null,
  ) {
    super(message);
  }

  body() {
    return { code: this.code, details: this.details, hint: this.hint, message: this.message };
  }
}

interface PgError {
  code?: string;
  message: string;
  detail?: string;
  hint?: string;
}

export function isPgError(e: unknown): e is PgError {
  return (
    e instanceof Error &&
    typeof (e as PgError).code === "string" &&
    /^[0-9A-Z]{5}$/.test((e as PgError).code!)
  );
}

/** A database error as the hosted REST layer answers it; anon callers get 401 for 42501. */
export function fromPgError(e: PgError, role: string): RestError {
  const code = e.code ?? "XX000";
  return new RestError(statusOf(code, role), code, e.message, e.detail ?? null, e.hint ?? null);
}

const EXACT: Record<string, number> = {
  "23503": 409,
  "23505": 409,
  "25006": 405,
  "53400": 500,
  "57P01": 503,
  P0001: 400,
  "42883": 404,
  "42P01": 404,
  "42P17": 500,
};

const BY_CLASS: Record<string, number> = {
  "08": 503,
  "09": 500,
  "0L": 403,
  "0P": 403,
  "25": 500,
  "28": 403,
  "2D": 500,
  "38": 500,
  "39": 500,
  "3B": 500,
  "40": 500,
  "53": 503,
  "54": 500,
  "55": 500,
  "57": 500,
  "58": 500,
  F0: 500,
  HV: 500,
  P0: 500,
  XX: 500,
};

function statusOf(code: string, role: string): number {
  if (code === "42501") return role === "anon" ? 401 : 403;
  const custom = /^PT(\d{3})$/.exec(code);
  if (custom) return Number(custom[1]);
  return EXACT[code] ?? BY_CLASS[code.slice(0, 2)] ?? 400;
}
