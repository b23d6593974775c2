export { TelaUsuarios } from "./TelaUsuarios";
