// Small helpers shared by the services: reading bodies, answering JSON, reading keys.
import type { IncomingMessage, ServerResponse } from "node:http";
import { Readable } from "node:stream";

/** The largest request body any route reads; the program's largest is a few kilobytes. */
export const MAX_BODY_BYTES = 1024 * 1024;

/** A body over MAX_BODY_BYTES: answered 413 before any work is done for it. */
export class BodyTooLarge extends Error {
  constructor() {
    super(`The request body is larger than ${MAX_BODY_BYTES} bytes.`);
  }
}

/** Whether the declared Content-Length is already over the bound. */
export function declaredTooLarge(req: IncomingMessage): boolean {
  const declared = Number(req.headers["content-length"] ?? 0);
  return !Number.isFinite(declared) || declared > MAX_BODY_BYTES;
}

/** The whole body; stops reading and throws BodyTooLarge as soon as it passes the bound. */
export async function readBody(req: IncomingMessage): Promise<Buffer> {
  if (declaredTooLarge(req)) throw new BodyTooLarge();
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of req) {
    size += (chunk as Buffer).length;
    if (size > MAX_BODY_BYTES) throw new BodyTooLarge();
    chunks.push(chunk as Buffer);
  }
  return Buffer.concat(chunks);
}

/** Passes the body through and errors the stream once more than MAX_BODY_BYTES came. */
export function boundedBody(req: IncomingMessage): ReadableStream<Uint8Array> {
  let size = 0;
  const source = Readable.toWeb(req) as ReadableStream<Uint8Array>;
  return source.pipeThrough(
    new TransformStream<Uint8Array, Uint8Array>({
      transform(chunk, controller) {
        size += chunk.byteLength;
        if (size > MAX_BODY_BYTES) controller.error(new BodyTooLarge());
        else controller.enqueue(chunk);
      },
    }),
  );
}

/** The 413 answer in the REST error shape; the connection is closed, the rest left unread. */
export function sendTooLarge(res: ServerResponse): void {
  sendJson(
    res,
    413,
    { code: "PGRST413", message: new BodyTooLarge().message, details: null, hint: null },
    { Connection: "close" },
  );
}

/** The body parsed as JSON; an empty body gives undefined, a malformed one throws SyntaxError. */
export async function readJson(req: IncomingMessage): Promise<unknown> {
  const text = (await readBody(req)).toString("utf8");
  return text.trim() === "" ? undefined : JSON.parse(text);
}

export function sendJson(
  res: ServerResponse,
  status: number,
  body: unknown,
  headers: Record<string, string> = {},
): void {
  const text = body === undefined ? "" : JSON.stringify(body);
  res.writeHead(status, {
    "Content-Type": "application/json; charset=utf-8",
    "Content-Length": Buffer.byteLength(text),
    ...headers,
  });
  res.end(text);
}

export function sendEmpty(
  res: ServerResponse,
  status: number,
  headers: Record<string, string> = {},
): void {
  res.writeHead(status, headers);
  res.end();
}

/** The token after "Bearer " in the Authorization header, if any. */
export function bearer(req: IncomingMessage): string | undefined {
  const value = req.headers.authorization;
  const m = /^Bearer\s+(.+)$/i.exec(value ?? "");
  return m?.[1]?.trim();
}

/** The project key from the `apikey` header or query parameter. */
export function apiKey(req: IncomingMessage, url: URL): string | undefined {
  const header = req.headers.apikey;
  return (
    (Array.isArray(header) ? header[0] : header) ?? url.searchParams.get("apikey") ?? undefined
  );
}

export function corsHeaders(req: IncomingMessage): Record<string, string> {
  return {
    "Access-Control-Allow-Origin": "*",
    "Access-Control-Allow-Methods": "GET, POST, PATCH, PUT, DELETE, OPTIONS, HEAD",
    "Access-Control-Allow-Headers":
      req.headers["access-control-request-headers"] ??
      "authorization, apikey, content-type, x-client-info",
    "Access-Control-Max-Age": "86400",
  };
}
