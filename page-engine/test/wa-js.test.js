// The pinned WA-JS must offer everything the three scripts call, read and listen to;
// this is what breaks first when the library is bumped.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { JSDOM } from 'jsdom';
import { afterAll, expect, test } from 'vitest';
import { textos } from './pagina.js';

const require = createRequire(import.meta.url);
const caminho = require.resolve('@wppconnect/wa-js');
const pacote = JSON.parse(readFileSync(join(dirname(caminho), '..', 'package.json'), 'utf8'));
const bundle = readFileSync(caminho, 'utf8');

const janela = new JSDOM('<!doctype html>', { url: 'http://simulado.test/', runScripts: 'outside-only' }).window;
janela.eval(bundle);
const WPP = janela.WPP;
afterAll(() => janela.close());

test('the pinned version is 4.6.0', () => {
  expect(pacote.version).toBe('4.6.0');
  expect(WPP.version).toBe('4.6.0');
});

test.each([
  'on',
  'conn.isAuthenticated',
  'conn.isMainReady',
  'conn.isRegistered',
  'conn.getMyUserId',
  'conn.getAuthCode',
  'conn.logout',
  'chat.list',
  'chat.getMessages',
  'chat.sendTextMessage',
  'chat.sendFileMessage',
  'contact.queryWidExists',
  'contact.getPnLidEntry',
  'call.reject'
])('WPP.%s is a function', (nome) => {
  expect(typeof nome.split('.').reduce((o, k) => o?.[k], WPP)).toBe('function');
});

test('isReady, whatsapp.Stream and whatsapp.Socket are exported', () => {
  expect(Object.getOwnPropertyDescriptor(WPP, 'isReady')?.get).toBeTypeOf('function');
  expect(Object.keys(WPP.whatsapp)).toEqual(expect.arrayContaining(['Stream', 'Socket']));
});

const ouvidos = [...textos.ligarEventos.matchAll(/ouvir\('([a-z_.]+)'/g)].map((m) => m[1]);
const deEtapa = [...textos.ligarEventos.matchAll(/^\s+'(conn\.[a-z_]+)',?$/gm)].map((m) => m[1]);

test('the event bridge listens to the thirteen events', () => {
  expect(new Set([...ouvidos, ...deEtapa]).size).toBe(13);
});

test.each([...new Set([...ouvidos, ...deEtapa])])('WA-JS emits %s', (evento) => {
  expect(bundle).toContain(`"${evento}"`);
});
