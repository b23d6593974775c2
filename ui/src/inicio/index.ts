export { TelaInicio } from "./TelaInicio";
